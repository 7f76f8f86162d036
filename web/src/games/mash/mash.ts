// Mash, apart from the drawing: taps raise the level (quick taps more), a
// press held past the hold threshold drains it, and the settle bar locks it in
// once the button has been left alone.
import type { LevelContext } from "../contexts";
import { clamp } from "../kit/math";
import { SettlingRun } from "../kit/settlingRun";
import { Spring, springPresets } from "../kit/spring";

const mashHoldMs = 240;
const mashSettleMs = 700;
// Taps this far apart or more earn no bonus; the bonus is full at 90 ms.
const slowTapMs = 260;
const bonusRampMs = 170;
const maxTapBonus = 3;

// The level one tap adds, given the time since the previous tap.
export function tapGain(gain: number, intervalMs: number): number {
  return gain + clamp((slowTapMs - intervalMs) / bonusRampMs, 0, 1) * maxTapBonus;
}

const tickBucket = (value: number) => Math.floor(value / 4);

export type MashContext = Pick<LevelContext, "difficulty" | "sounds" | "commit" | "initial" | "reducedMotion">;

// What the run writes onto the page.
export interface MashView {
  value(text: string): void;
  draining(on: boolean): void;
  ring(): void;
  // The button's scale, or null for no transform.
  scale(scale: number | null): void;
}

export class MashRun extends SettlingRun {
  private pressed = false;
  private pressAt = 0;
  // The first tap of a game is measured from the page's time origin.
  private previousTap = 0;
  private draining = false;
  private bucket: number;
  private readonly spring = new Spring(1, springPresets.crisp);

  constructor(
    private readonly ctx: MashContext,
    private readonly view: MashView,
  ) {
    super(ctx, { settleMs: mashSettleMs }, clamp(ctx.initial, 0, 100));
    this.bucket = tickBucket(this.value);
    this.showText((text) => view.value(text));
  }

  // A press at the event's time stamp `at`; false once locked.
  press(at: number, now: number): boolean {
    if (this.settle.locked) return false;
    this.pressed = true;
    this.pressAt = at;
    this.settle.input(now);
    this.value = clamp(this.value + tapGain(this.ctx.difficulty.mashGain, at - this.previousTap), 0, 100);
    this.previousTap = at;
    this.spring.snap(0.9);
    this.spring.target = 1;
    if (!this.ctx.reducedMotion) this.view.ring();
    this.ctx.sounds.play("detent", { gain: 0.8, rate: 0.8 + (this.value / 100) * 0.6 });
    return true;
  }

  release(now: number): void {
    this.pressed = false;
    this.settle.input(now);
    this.view.draining(false);
  }

  frame(now: number, dt: number, bar: HTMLElement | null): void {
    const draining = this.pressed && now - this.pressAt > mashHoldMs;
    if (draining !== this.draining) {
      this.draining = draining;
      this.view.draining(draining);
      if (draining) this.ctx.sounds.play("valve", { gain: 0.7 });
    }
    if (draining && !this.settle.locked) {
      this.value = clamp(this.value - this.ctx.difficulty.mashLeakPerSec * dt, 0, 100);
      this.settle.input(now);
      const bucket = tickBucket(this.value);
      if (bucket !== this.bucket) {
        this.bucket = bucket;
        this.ctx.sounds.play("tick", { gain: 0.22, rate: 1.6 });
      }
    }
    this.showText((text) => this.view.value(text));
    this.settle.frame(now, this.pressed, bar);
    this.view.scale(this.ctx.reducedMotion ? null : this.spring.step(dt));
  }
}
