// One run of Color it in, apart from the drawing: strokes go to a surface,
// the painted share comes back from it every fourth frame, and the settle bar
// locks the best value in once the user rests.
import type { LevelContext } from "../contexts";
import { clamp } from "../kit/math";
import type { Point } from "../kit/rope";
import { SettlingRun } from "../kit/settlingRun";
import { coverageToValue, fillStrokeSpeedPx, sampleEveryFrames } from "./fillMath";

// Where the paint goes and how much of the outline it covers.
export interface FillSurface {
  dot(point: Point): void;
  stroke(from: Point, to: Point): void;
  // Empties the canvas and readies the brush again.
  clear(): void;
  // The painted share of the outline, 0..1.
  coverage(): number;
}

export type FillContext = Pick<LevelContext, "difficulty" | "sounds" | "preview" | "commit">;

// The stroke speed fades by this factor each frame.
const speedFade = 0.86;

// The value is the best painted share sampled so far.
export class FillRun extends SettlingRun {
  private painting = false;
  private last: Point | undefined;
  private frames = 0;
  private speed = 0;

  constructor(
    private readonly ctx: FillContext,
    private readonly surface: FillSurface,
    // Writes the big number; called only when the rounded value changes.
    private readonly show: (text: string) => void,
  ) {
    super(ctx, {
      settleMs: ctx.difficulty.paintSettleMs,
      lockedBar: "full",
      onLock: () => ctx.sounds.static(0),
    });
    this.showText(show);
  }

  override get level(): number {
    return clamp(this.value, 0, 100);
  }

  // A press: paints a dot. False once locked (the press is not taken).
  press(point: Point, now: number): boolean {
    if (this.settle.locked) return false;
    this.painting = true;
    this.last = point;
    this.surface.dot(point);
    this.settle.input(now);
    return true;
  }

  drag(point: Point, now: number): void {
    if (!this.painting || this.settle.locked) return;
    const from = this.last ?? point;
    this.speed = Math.min(1, Math.hypot(point.x - from.x, point.y - from.y) / fillStrokeSpeedPx);
    this.surface.stroke(from, point);
    this.last = point;
    this.settle.input(now);
  }

  release(now: number): void {
    if (!this.painting) return;
    this.painting = false;
    this.last = undefined;
    this.speed = 0;
    this.settle.input(now);
  }

  frame(now: number, bar: HTMLElement | null): void {
    this.frames += 1;
    if (this.frames % sampleEveryFrames === 0 && !this.settle.locked) {
      const v = coverageToValue(this.surface.coverage());
      if (v > this.value) {
        this.value = v;
        this.ctx.preview(v);
      }
    }
    this.speed *= speedFade;
    this.ctx.sounds.static(this.painting ? 0.14 + 0.5 * this.speed : 0);
    this.showText(this.show);
    this.settle.frame(now, this.painting, bar);
  }

  startOver(): void {
    if (this.settle.locked) return;
    this.surface.clear();
    this.value = 0;
    this.settle.reset();
    this.ctx.preview(0);
    this.ctx.sounds.play("detach", { gain: 0.5 });
  }

  override dispose(): void {
    super.dispose();
    this.ctx.sounds.static(0);
  }
}
