// What the run of every settling level game has: its value, the settle lock
// that commits it once the input rests, and the readout text of it.
import type { LevelContext } from "../contexts";
import { roundHalfUp } from "./math";
import { SettleLock, type SettleLockOptions } from "./settleLock";

export type SettlingContext = Pick<LevelContext, "sounds" | "commit">;

export type SettlingOptions = Omit<SettleLockOptions, "sounds" | "onCommit">;

export abstract class SettlingRun {
  protected readonly settle: SettleLock;
  private shownText: string | undefined;

  constructor(
    ctx: SettlingContext,
    options: SettlingOptions,
    protected value = 0,
  ) {
    this.settle = new SettleLock({ ...options, sounds: ctx.sounds, onCommit: () => ctx.commit(this.committed()) });
  }

  get locked(): boolean {
    return this.settle.locked;
  }

  get level(): number {
    return this.value;
  }

  get text(): string {
    return String(roundHalfUp(this.level));
  }

  dispose(): void {
    this.settle.dispose();
  }

  // What the lock commits.
  protected committed(): number {
    return this.level;
  }

  // Hands `show` the readout text when it differs from what it last handed.
  protected showText(show: (text: string) => void): void {
    const text = this.text;
    if (text === this.shownText) return;
    this.shownText = text;
    show(text);
  }
}
