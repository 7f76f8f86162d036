// One game of Force Quit through its phases, without drawing: reading the
// apps, the launches the physics world judges, the sheet's two answers and the
// force quit itself. The view subscribes to its state.
import type { RunningApp } from "../../bridge/types";
import type { MemoryContext, StageBounds } from "../contexts";
import { LayoutDraws } from "./layoutBag";
import { NoteLine, PendingTimers } from "./noteLine";
import { biggestApp, cameBackBigger } from "./sling";
import { memoryHeadLine } from "./texts";
import { towerArea, type TowerBlock } from "./blockMeasures";
import { buildTower, type LayoutChoice } from "./tower";

type Phase = "loading" | "aiming" | "asking" | "quitting";

export interface GameState {
  // None while loading; empty when the list could not be read.
  apps: readonly RunningApp[] | null;
  phase: Phase;
  chosen: RunningApp | null;
  gonePid: number | null;
  layout: LayoutChoice;
  rebuild: number;
  // Pids of the blocks shown as knocked out.
  marked: readonly number[];
}

const commitDelayMs = 160;
const towerLeft = 180;
const towerCeiling = 40;

const openingState: GameState = {
  apps: null,
  phase: "loading",
  chosen: null,
  gonePid: null,
  layout: ["column"],
  rebuild: 0,
  marked: [],
};

export function towerFor(apps: readonly RunningApp[] | null, layout: LayoutChoice, stage: StageBounds): TowerBlock[] {
  if (!apps) return [];
  const area = towerArea({ width: stage.width, groundY: stage.height - 22, ceiling: towerCeiling, left: towerLeft });
  return buildTower(apps, area, layout);
}

export class ForceQuitPlay {
  // The head line keeps the figures of the moment the game opened.
  readonly head: string;
  readonly timers = new PendingTimers();
  readonly note = new NoteLine(this.timers);
  private readonly layouts: LayoutDraws;
  private current = openingState;
  private readonly listeners = new Set<() => void>();
  private alive = false;

  // `ctx` is replaced by the view whenever the stage hands it a new one.
  constructor(public ctx: MemoryContext) {
    this.head = memoryHeadLine(ctx);
    this.layouts = new LayoutDraws(ctx.towerLayouts, ctx.random);
  }

  get state(): GameState {
    return this.current;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // Reads the apps once, biggest first. The returned function leaves the
  // game: pending timers stop, and answers that come later change nothing.
  open(): () => void {
    let open = true;
    this.alive = true;
    this.ctx.listApps().then(
      (list) => {
        if (!open) return;
        const apps = [...list].sort((a, b) => b.bytes - a.bytes);
        this.set({ apps, layout: this.layouts.first(), phase: "aiming" });
      },
      () => {
        if (open) this.set({ apps: [], phase: "aiming" });
      },
    );
    return () => {
      open = false;
      this.alive = false;
      this.timers.clear();
    };
  }

  // A judged launch: the biggest app among the fallen blocks is asked about.
  judged(fallen: readonly TowerBlock[]): void {
    const knocked = (this.current.apps ?? []).filter((app) => fallen.some((block) => block.app === app));
    const chosen = biggestApp(knocked);
    if (chosen) this.ask(chosen, knocked);
    else this.note.show("missed");
  }

  // With reduced motion a pressed block is asked about at once.
  pick(app: RunningApp): void {
    if (this.ctx.reducedMotion && this.current.phase === "aiming") this.ask(app, [app]);
  }

  quit(): void {
    const { chosen, phase } = this.current;
    if (!chosen || phase !== "asking") return;
    this.set({ phase: "quitting" });
    this.ctx.forceQuit(chosen).then(
      () => {
        if (!this.alive) return;
        this.set({ gonePid: chosen.pid });
        this.ctx.sounds.play("pop", { gain: 1 });
        this.timers.later(() => this.ctx.commit(chosen.name), commitDelayMs);
      },
      () => {
        if (!this.alive) return;
        this.rebuild(this.current.apps);
        this.note.show("it would not go");
      },
    );
  }

  tryAgain(): void {
    const { chosen, phase, apps } = this.current;
    if (!chosen || !apps || phase !== "asking") return;
    this.rebuild(cameBackBigger(apps, chosen, this.ctx.difficulty.forceQuitLeak));
    this.ctx.sounds.play("pump", { gain: 0.4 });
    this.note.show("it came back bigger");
  }

  private ask(chosen: RunningApp, marked: readonly RunningApp[]): void {
    this.set({ phase: "asking", chosen, marked: marked.map((app) => app.pid) });
  }

  // Back to aiming at a fresh tower under another layout.
  private rebuild(apps: readonly RunningApp[] | null): void {
    const { layout, rebuild } = this.current;
    this.set({
      apps,
      layout: this.layouts.next(layout),
      rebuild: rebuild + 1,
      phase: "aiming",
      chosen: null,
      marked: [],
    });
  }

  private set(fields: Partial<GameState>): void {
    this.current = { ...this.current, ...fields };
    for (const listener of this.listeners) listener();
  }
}
