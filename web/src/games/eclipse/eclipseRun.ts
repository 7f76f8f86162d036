// One run of Eclipse apart from the page: the moon follows the pointer, the
// drift pushes it off the sun, and the light left at release is committed
// once the settle bar has filled.
import type { LevelContext } from "../contexts";
import { roundHalfUp } from "../kit/math";
import type { Point } from "../kit/rope";
import { SettlingRun } from "../kit/settlingRun";
import { driftAway, eclipseSettleMs, grabRadius, keepMoonNear, lightLeft, raysLight, scene } from "./eclipseMath";

export type EclipseContext = Pick<
  LevelContext,
  "bounds" | "preview" | "commit" | "difficulty" | "sounds" | "reducedMotion"
>;

// What the run draws.
export interface EclipseView {
  // The moon's centre in stage px.
  placeMoon(centre: Point): void;
  // A new rounded value and the sun's light level with it.
  showValue(value: number, light: number): void;
}

export class EclipseRun extends SettlingRun {
  readonly sun: Point;
  moon: Point;
  private offset: Point = { x: 0, y: 0 };
  private pointer: Point = { x: 0, y: 0 };
  private drift: Point = { x: 0, y: 0 };
  private dragging = false;
  private grabbed = false;
  // A real number; what is committed is its rounding.
  declare value: number;
  private shown = 100;

  constructor(
    private readonly ctx: EclipseContext,
    private readonly view: EclipseView,
  ) {
    super(ctx, { settleMs: eclipseSettleMs, lockedBar: "empty" }, 100);
    const { sun, moonStart } = scene(ctx.bounds);
    this.sun = sun;
    this.moon = moonStart;
  }

  get done(): boolean {
    return this.locked;
  }

  // A press on the stage; false (not taken) unless it is on the moon.
  press(point: Point, now: number): boolean {
    if (this.done) return false;
    if (Math.hypot(point.x - this.moon.x, point.y - this.moon.y) > grabRadius) return false;
    this.dragging = true;
    this.grabbed = true;
    this.offset = { x: point.x - this.moon.x, y: point.y - this.moon.y };
    this.pointer = point;
    this.drift = { x: 0, y: 0 };
    this.settle.input(now);
    return true;
  }

  move(point: Point, now: number): void {
    if (!this.dragging) return;
    this.pointer = point;
    this.settle.input(now);
  }

  release(now: number): void {
    if (!this.dragging) return;
    this.dragging = false;
    // The held moon's centre already carries the drift so far; adding it
    // again on the next frame would make the moon jump when let go.
    this.drift = { x: 0, y: 0 };
    this.settle.input(now);
  }

  frame(now: number, dt: number, bar: HTMLElement | null): void {
    const moves = !this.ctx.reducedMotion;
    if (!this.done && moves) {
      const drifted = driftAway(
        { x: this.moon.x + this.drift.x, y: this.moon.y + this.drift.y },
        this.sun,
        this.ctx.difficulty.eclipseDriftPerSec,
        dt,
      );
      this.drift = { x: drifted.x - this.moon.x, y: drifted.y - this.moon.y };
    }
    if (this.dragging) {
      this.moon = keepMoonNear(
        {
          x: this.pointer.x - this.offset.x + this.drift.x,
          y: this.pointer.y - this.offset.y + this.drift.y,
        },
        this.ctx.bounds,
      );
      this.value = lightLeft(Math.hypot(this.moon.x - this.sun.x, this.moon.y - this.sun.y));
    } else if (moves) {
      // A released moon slides on; the value stays as it was at release.
      this.moon = keepMoonNear({ x: this.moon.x + this.drift.x, y: this.moon.y + this.drift.y }, this.ctx.bounds);
      this.drift = { x: 0, y: 0 };
    }
    this.view.placeMoon(this.moon);
    const v = roundHalfUp(this.value);
    if (v !== this.shown) {
      this.shown = v;
      this.view.showValue(v, raysLight(v));
      if (this.grabbed) this.ctx.preview(v);
    }
    this.settle.frame(now, this.dragging, bar);
  }

  protected override committed(): number {
    return roundHalfUp(this.value);
  }
}
