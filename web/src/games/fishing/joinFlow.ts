// The card's steps after a bite: "Yes" (with a password where one is needed),
// the join, its commit or the escape, and refishing. Plain logic over the
// pond; the view mirrors the pond after each `changed`.
import type { PlayOptions, SoundName } from "../../sound";
import type { Pond } from "./pond";

export const joinCommitDelayMs = 260;
export const escapedMs = 1300;

export interface JoinHost {
  join(ssid: string, password?: string): Promise<void>;
  commit(ssid: string): void;
  play(name: SoundName, options?: PlayOptions): void;
  // The pond's phase or catch changed.
  changed(): void;
  // The caught fish went back: fishing resumes.
  refished(): void;
}

export class JoinFlow {
  private shown = true;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(
    private readonly pond: Pond,
    private readonly host: JoinHost,
  ) {}

  // "Yes": a secured network not saved asks for its password; any other joins.
  accept(): void {
    const network = this.pond.caught?.network;
    if (this.pond.phase !== "asking" || !network) return;
    if (network.secure && !network.saved) this.goTo("password");
    else this.join(network.ssid);
  }

  submit(password: string): void {
    const network = this.pond.caught?.network;
    if (this.pond.phase !== "password" || !network || password === "") return;
    this.join(network.ssid, password);
  }

  // "Refish" on the question.
  refish(): void {
    if (this.pond.phase === "asking") this.release();
  }

  // The game is shown again (a remount).
  show(): void {
    this.shown = true;
  }

  // Leaving the game: pending timers go and a join still running is ignored.
  leave(): void {
    this.shown = false;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
  }

  private goTo(phase: "password" | "joining" | "escaped"): void {
    this.pond.phase = phase;
    this.host.changed();
  }

  private release(): void {
    this.pond.refish();
    this.host.play("pop", { gain: 0.5 });
    this.host.changed();
    this.host.refished();
  }

  private join(ssid: string, password?: string): void {
    this.goTo("joining");
    this.host.join(ssid, password).then(
      () => {
        if (!this.shown) return;
        this.host.play("lock");
        this.later(joinCommitDelayMs, () => this.host.commit(ssid));
      },
      () => {
        if (!this.shown) return;
        this.host.play("thud", { gain: 0.7 });
        this.goTo("escaped");
        this.later(escapedMs, () => this.release());
      },
    );
  }

  private later(ms: number, run: () => void): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (this.shown) run();
    }, ms);
    this.timers.add(timer);
  }
}
