// Sideways, apart from the drawing: a vertical slider moved by dragging
// sideways, where the direction a drag to the right moves it flips on a timer.
import type { LevelContext } from "../contexts";
import { clamp, roundHalfUp } from "../kit/math";
import { SettlingRun } from "../kit/settlingRun";

const sidewaysSettleMs = 800;
// Horizontal drag in px that moves the full range.
const fullRangeDragPx = 220;
export const handleRisePx = 176;

export type Direction = 1 | -1;

export function dragDirection(elapsedMs: number, flipMs: number): Direction {
  if (flipMs <= 0) return 1;
  return Math.floor(elapsedMs / flipMs) % 2 === 0 ? 1 : -1;
}

export function dragValue(value: number, dx: number, direction: Direction): number {
  return clamp(value + (dx * direction * 100) / fullRangeDragPx, 0, 100);
}

export const directionLegend = (direction: Direction) => (direction === 1 ? "drag right → up" : "drag right → down");

export type SidewaysContext = Pick<LevelContext, "difficulty" | "sounds" | "commit" | "initial">;

export interface SidewaysView {
  // The rounded value changed.
  value(rounded: number): void;
  direction(direction: Direction): void;
}

export class SidewaysRun extends SettlingRun {
  private dragging = false;
  private lastX = 0;
  private direction: Direction = 1;
  // Nothing drawn yet: the first frame draws the opening value.
  private shown = Number.NaN;

  constructor(
    private readonly ctx: SidewaysContext,
    private readonly view: SidewaysView,
    // When the game started, on the frame clock.
    private readonly start: number,
  ) {
    super(ctx, { settleMs: sidewaysSettleMs }, clamp(ctx.initial, 0, 100));
  }

  press(x: number, now: number): boolean {
    if (this.settle.locked) return false;
    this.dragging = true;
    this.lastX = x;
    this.settle.input(now);
    this.ctx.sounds.play("tick", { gain: 0.4 });
    return true;
  }

  drag(x: number, now: number): void {
    if (!this.dragging || this.settle.locked) return;
    const dx = x - this.lastX;
    this.lastX = x;
    if (dx === 0) return;
    this.value = dragValue(this.value, dx, this.direction);
    this.settle.input(now);
  }

  release(now: number): void {
    if (!this.dragging) return;
    this.dragging = false;
    this.settle.input(now);
  }

  frame(now: number, bar: HTMLElement | null): void {
    const direction = dragDirection(now - this.start, this.ctx.difficulty.sliderFlipMs);
    if (direction !== this.direction) {
      this.direction = direction;
      this.view.direction(direction);
      if (this.dragging) this.ctx.sounds.play("detent", { gain: 0.5, rate: 0.85 });
    }
    const rounded = roundHalfUp(this.value);
    if (rounded !== this.shown) {
      this.shown = rounded;
      this.view.value(rounded);
    }
    this.settle.frame(now, this.dragging, bar);
  }

  // The slider stands still once locked, so this is the value it locked at.
  protected override committed(): number {
    return roundHalfUp(this.value);
  }
}
