// Pump, apart from the drawing: full strokes of the handle add air (quick
// strokes more), the balloon leaks all the time, the bleed valve lets air out
// fast, and the settle bar locks the level in once the pump is left alone.
import type { LevelContext } from "../contexts";
import { clamp, mapRange } from "../kit/math";
import { SettlingRun } from "../kit/settlingRun";
import { Spring, springPresets } from "../kit/spring";

const pumpSettleMs = 900;
const bleedPerSec = 34;
const handleTravelPx = 68;
const handleHeightPx = 12;
const rodBottomPx = 162;
// Positions run from 0 (handle up) to 1 (pushed right down): a stroke counts
// when the handle gets this far down, and the pump arms again once it is back
// this far up.
const strokeDown = 0.78;
const rearmUp = 0.26;
const slowStrokeMs = 1400;
const quickStrokeMs = 260;
const quickStrokeBonus = 0.55;

export function strokeGain(gain: number, intervalMs: number): number {
  return gain * (1 + clamp(mapRange(intervalMs, slowStrokeMs, quickStrokeMs, 0, 1), 0, 1) * quickStrokeBonus);
}

export function detectStroke(position: number, armed: boolean): { stroke: boolean; armed: boolean } {
  if (armed && position >= strokeDown) return { stroke: true, armed: false };
  if (!armed && position <= rearmUp) return { stroke: false, armed: true };
  return { stroke: false, armed };
}

const balloonDiameter = (value: number) => mapRange(value, 0, 100, 26, 92);

export type PumpContext = Pick<LevelContext, "difficulty" | "sounds" | "commit" | "initial" | "reducedMotion">;

export interface PumpDrawing {
  // How far the handle is pushed down, in px.
  handleOffset: number;
  rodTop: number;
  rodHeight: number;
  balloon: number;
  // The handle's position 0..1, for its slider value.
  position: number;
}

export class PumpRun extends SettlingRun {
  private dragging = false;
  private bleeding = false;
  private armed = true;
  private grabOffset = 0;
  private pointer = 0;
  // The first stroke of a page is measured from the page's time origin.
  private previousStroke = 0;
  private readonly handle = new Spring(0, springPresets.firm);
  private readonly balloon: Spring;

  constructor(private readonly ctx: PumpContext) {
    super(ctx, { settleMs: pumpSettleMs, onLock: () => ctx.sounds.static(0) }, clamp(ctx.initial, 0, 100));
    this.balloon = new Spring(this.value, springPresets.heavy);
  }

  // A press on the handle, `y` in px from the pump's top.
  grab(y: number, now: number): boolean {
    if (this.settle.locked) return false;
    this.dragging = true;
    this.grabOffset = y - this.handle.value * handleTravelPx;
    this.pointer = this.handle.value;
    this.settle.input(now);
    return true;
  }

  drag(y: number): void {
    if (this.dragging) this.pointer = clamp((y - this.grabOffset) / handleTravelPx, 0, 1);
  }

  bleed(now: number): boolean {
    if (this.settle.locked) return false;
    this.bleeding = true;
    this.settle.input(now);
    return true;
  }

  release(now: number): void {
    this.dragging = false;
    this.bleeding = false;
    this.settle.input(now);
  }

  frame(now: number, dt: number, bar: HTMLElement | null): PumpDrawing {
    const { sounds, difficulty, reducedMotion } = this.ctx;
    this.handle.target = this.dragging ? this.pointer : 0;
    const position = reducedMotion ? (this.handle.snap(this.handle.target), this.handle.value) : this.handle.step(dt);
    if (this.dragging && !this.settle.locked) {
      const detected = detectStroke(position, this.armed);
      this.armed = detected.armed;
      if (detected.stroke) {
        this.value = clamp(this.value + strokeGain(difficulty.pumpPerStroke, now - this.previousStroke), 0, 100);
        this.previousStroke = now;
        sounds.play("valve", { gain: 0.75, rate: 1.1 });
      }
      this.settle.input(now);
    }
    if (this.bleeding && !this.settle.locked) {
      this.value = clamp(this.value - bleedPerSec * dt, 0, 100);
      this.settle.input(now);
    }
    if (!this.settle.locked) sounds.static(this.bleeding ? 0.35 : 0);
    if (!this.bleeding && !this.settle.locked) {
      this.value = clamp(this.value - difficulty.pumpLeakPerSec * dt, 0, 100);
    }
    const handleOffset = position * handleTravelPx;
    this.balloon.target = this.value;
    const size = reducedMotion ? this.value : this.balloon.step(dt);
    this.settle.frame(now, this.dragging || this.bleeding, bar);
    return {
      handleOffset,
      rodTop: handleOffset + handleHeightPx,
      rodHeight: Math.max(1, rodBottomPx - handleOffset - handleHeightPx),
      balloon: balloonDiameter(size),
      position,
    };
  }

  override dispose(): void {
    super.dispose();
    this.ctx.sounds.static(0);
  }
}
