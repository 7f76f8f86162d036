// Shout while listening, apart from the drawing: each frame's loudness sets
// the meter and raises the held level; once the room has been quiet for the
// settle time the held level is locked in.
import type { LevelContext } from "../contexts";
import { SettlingRun } from "../kit/settlingRun";
import { analyserWindow } from "./microphone";
import { heardThreshold, holdLevel, loudnessToValue, meterState, rms } from "./shoutMath";

const shoutSettleMs = 900;

export type ShoutContext = Pick<LevelContext, "difficulty" | "sounds" | "commit">;

export interface ShoutView {
  value(text: string): void;
  meter(bars: { lit: boolean; peak: boolean }[]): void;
}

// The value is the held level.
export class ShoutRun extends SettlingRun {
  private readonly samples = new Float32Array(analyserWindow);

  constructor(
    private readonly ctx: ShoutContext,
    private readonly read: (into: Float32Array<ArrayBuffer>) => void,
    private readonly view: ShoutView,
  ) {
    super(ctx, { settleMs: shoutSettleMs });
    this.showText((text) => view.value(text));
  }

  frame(now: number, dt: number, bar: HTMLElement | null): void {
    if (!this.settle.locked) {
      this.read(this.samples);
      const input = loudnessToValue(rms(this.samples));
      if (input >= heardThreshold) this.settle.input(now);
      this.value = holdLevel(this.value, input, this.ctx.difficulty.micDecayPerSec, dt);
      this.showText((text) => this.view.value(text));
      this.view.meter(meterState(input, this.value));
    }
    this.settle.frame(now, false, bar);
  }
}
