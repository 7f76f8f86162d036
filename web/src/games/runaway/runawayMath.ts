// The numbers behind Catch it: how close the pointer may come, where the
// button runs to, and what it says while it runs.
import { clamp } from "../kit/math";
import type { Point } from "../kit/rope";

export const buttonWidth = 128;
export const buttonHeight = 52;
// The button keeps this far from every stage edge.
const edgeMargin = 10;
// How far ahead (s) the pointer's position is predicted when choosing a spot.
export const pointerLead = 0.22;
export const spotColumns = 9;
export const spotRows = 7;
// After each dodge the button ignores the pointer for this long (s).
export const dodgeCooldown = 0.12;
export const tauntChance = 0.4;
export const tauntMs = 900;

export const taunts: readonly (readonly string[])[] = [
  ["nice try", "no", "too slow"],
  ["still no", "not close", "please don't"],
  ["you can't", "this is the joke", "still?"],
  ["esc works, you know", "give up", "i do this all day"],
];

export interface Rect extends Point {
  w: number;
  h: number;
}

export interface SpotBounds {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
}

export interface TrackedPointer extends Point {
  vx: number;
  vy: number;
  seen: boolean;
}

// The straight-line distance from the point to the nearest point of the
// rectangle; 0 inside it.
export function distanceToRect(point: Point, rect: Rect): number {
  const dx = Math.max(rect.x - point.x, 0, point.x - (rect.x + rect.w));
  const dy = Math.max(rect.y - point.y, 0, point.y - (rect.y + rect.h));
  return Math.hypot(dx, dy);
}

// The closer the pointer may come the more often the button has dodged.
export function fleeRadius(base: number, dodges: number): number {
  return Math.max(34, base * (1 - 0.55 * (1 - Math.exp(-dodges / 9))));
}

// Where the button's top-left corner may go on a W x H stage.
export function spotBounds(width: number, height: number): SpotBounds {
  return {
    minX: edgeMargin,
    maxX: width - buttonWidth - edgeMargin,
    minY: edgeMargin,
    maxY: height - buttonHeight - edgeMargin,
  };
}

export interface EscapeQuery {
  pointer: TrackedPointer;
  current: Point;
  bounds: SpotBounds;
  size: { w: number; h: number };
  lead: number;
  gridX: number;
  gridY: number;
  random: () => number;
}

function gridLine(min: number, max: number, index: number, count: number): number {
  return count > 1 ? min + ((max - min) * index) / (count - 1) : min;
}

// The grid corner farthest from where the pointer is heading, preferring a
// real move over a twitch on the spot, with a little chance mixed in.
export function pickEscapeSpot(query: EscapeQuery): Point {
  const { pointer, current, bounds, size, lead, gridX, gridY, random } = query;
  const predicted = { x: pointer.x + pointer.vx * lead, y: pointer.y + pointer.vy * lead };
  let best: Point = { x: bounds.minX, y: bounds.minY };
  let bestScore = -Infinity;
  for (let i = 0; i < gridX; i++) {
    for (let j = 0; j < gridY; j++) {
      const x = gridLine(bounds.minX, bounds.maxX, i, gridX);
      const y = gridLine(bounds.minY, bounds.maxY, j, gridY);
      const move = Math.hypot(x - current.x, y - current.y);
      let score =
        distanceToRect(predicted, { x, y, w: size.w, h: size.h }) + 0.42 * Math.min(move, 130) + random() * 34;
      if (move < 60) score -= 90;
      if (score > bestScore) {
        bestScore = score;
        best = { x, y };
      }
    }
  }
  return best;
}

function tauntTier(dodges: number): number {
  return Math.min(Math.floor(dodges / 5), taunts.length - 1);
}

export function pickTaunt(dodges: number, random: () => number = Math.random): string {
  const lines = taunts[tauntTier(dodges)];
  return lines[Math.min(Math.floor(random() * lines.length), lines.length - 1)];
}

// The pointer after one more move event: the first event only places it; later
// ones smooth its velocity (px/s) over the time since the previous event.
export function trackPointer(pointer: TrackedPointer, x: number, y: number, dtSeconds: number): TrackedPointer {
  if (!pointer.seen) return { x, y, vx: 0, vy: 0, seen: true };
  const dt = Math.max(dtSeconds, 1 / 240);
  return {
    x,
    y,
    vx: pointer.vx + ((x - pointer.x) / dt - pointer.vx) * 0.3,
    vy: pointer.vy + ((y - pointer.y) / dt - pointer.vy) * 0.3,
    seen: true,
  };
}

// Where the button is drawn: inside the margins even while its spring
// overshoots, tilted by its horizontal speed.
export function buttonPlacement(
  x: number,
  y: number,
  vx: number,
  width: number,
  height: number,
): { x: number; y: number; tilt: number } {
  const bounds = spotBounds(width, height);
  return {
    x: clamp(x, bounds.minX, bounds.maxX),
    y: clamp(y, bounds.minY, bounds.maxY),
    tilt: clamp(vx / 90, -7, 7),
  };
}

export function runawayLabel(target: boolean): string {
  return target ? "MUTE" : "UNMUTE";
}

export function runawayAccessibleName(target: boolean): string {
  return `${runawayLabel(target)}. This button cannot be pressed and the game cannot be won. Press Escape to go back.`;
}
