// The geometry of Eclipse: how much of the sun the moon covers, and the
// drift that pushes the moon away from the sun.
import { clamp } from "../kit/math";
import type { Point } from "../kit/rope";

const sunRadius = 44;
export const moonRadius = 47;
// The moon can be grabbed this far from its centre.
export const grabRadius = 57;
export const eclipseSettleMs = 900;

// The area shared by two circles of radii r1 and r2 whose centres are d apart.
export function circleOverlapArea(r1: number, r2: number, d: number): number {
  const distance = Math.max(0, d);
  if (distance >= r1 + r2) return 0;
  if (distance <= Math.abs(r1 - r2)) return Math.PI * Math.min(r1, r2) ** 2;
  const d2 = distance * distance;
  const alpha = Math.acos(clamp((d2 + r1 * r1 - r2 * r2) / (2 * distance * r1), -1, 1));
  const beta = Math.acos(clamp((d2 + r2 * r2 - r1 * r1) / (2 * distance * r2), -1, 1));
  const kite =
    0.5 *
    Math.sqrt(Math.max(0, (-distance + r1 + r2) * (distance + r1 - r2) * (distance - r1 + r2) * (distance + r1 + r2)));
  return r1 * r1 * alpha + r2 * r2 * beta - kite;
}

// The share of the first circle (in percent) that the second covers.
export function coveredPercent(r1: number, r2: number, d: number): number {
  if (r1 <= 0) return 0;
  return clamp((100 * circleOverlapArea(r1, r2, d)) / (Math.PI * r1 * r1), 0, 100);
}

// The light left with the moon's centre `d` px from the sun's.
export function lightLeft(d: number): number {
  return 100 - coveredPercent(sunRadius, moonRadius, d);
}

// The point moved `speed × dt` straight away from `from` (downwards when the
// two coincide).
export function driftAway(point: Point, from: Point, speed: number, dt: number): Point {
  if (speed <= 0) return point;
  const dx = point.x - from.x;
  const dy = point.y - from.y;
  const length = Math.hypot(dx, dy);
  const [ux, uy] = length < 0.001 ? [0, 1] : [dx / length, dy / length];
  return { x: point.x + ux * speed * dt, y: point.y + uy * speed * dt };
}

// Where the sun stands and the moon starts on a stage of the given size.
export function scene(bounds: { width: number; height: number }) {
  const { width, height } = bounds;
  return {
    sun: { x: width / 2, y: height / 2 + 8 },
    moonStart: { x: width / 2 - 105, y: height / 2 - 2 },
  };
}

// The moon may leave the view entirely, but no further.
export function keepMoonNear(point: Point, bounds: { width: number; height: number }): Point {
  return {
    x: clamp(point.x, -moonRadius, bounds.width + moonRadius),
    y: clamp(point.y, -moonRadius, bounds.height + moonRadius),
  };
}

// The opacity of the sun's rays at a light level of v percent.
export function raysLight(v: number): number {
  return 0.12 + (0.88 * v) / 100;
}
