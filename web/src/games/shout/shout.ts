// Shout while listening, apart from the drawing: each frame's loudness sets
// the meter and raises the held level; once the room has been quiet for the
// settle time the held level is locked in.
import type { LevelContext } from "../contexts";
import { roundHalfUp } from "../kit/math";
import { SettleLock } from "../kit/settleLock";
import { analyserWindow } from "./microphone";
import { heardThreshold, holdLevel, loudnessToValue, meterState, rms } from "./shoutMath";

export const shoutSettleMs = 900;

export type ShoutContext = Pick<LevelContext, "difficulty" | "sounds" | "commit">;

export interface ShoutView {
  value(text: string): void;
  meter(bars: { lit: boolean; peak: boolean }[]): void;
}

export class ShoutRun {
  private held = 0;
  private shown = "0";
  private readonly samples = new Float32Array(analyserWindow);
  private readonly settle: SettleLock;

  constructor(
    private readonly ctx: ShoutContext,
    private readonly read: (into: Float32Array<ArrayBuffer>) => void,
    private readonly view: ShoutView,
  ) {
    this.settle = new SettleLock({
      settleMs: shoutSettleMs,
      sounds: ctx.sounds,
      onCommit: () => ctx.commit(this.held),
    });
  }

  get locked(): boolean {
    return this.settle.locked;
  }

  get level(): number {
    return this.held;
  }

  frame(now: number, dt: number, bar: HTMLElement | null): void {
    if (!this.settle.locked) {
      this.read(this.samples);
      const input = loudnessToValue(rms(this.samples));
      if (input >= heardThreshold) this.settle.input(now);
      this.held = holdLevel(this.held, input, this.ctx.difficulty.micDecayPerSec, dt);
      const text = String(roundHalfUp(this.held));
      if (text !== this.shown) this.view.value((this.shown = text));
      this.view.meter(meterState(input, this.held));
    }
    this.settle.frame(now, false, bar);
  }

  dispose(): void {
    this.settle.dispose();
  }
}
