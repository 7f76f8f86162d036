// The numbers behind Change it.
import { clamp, roundHalfUp } from "../kit/math";

// A uniform integer 0..100 other than the rounded current value.
export function randomOtherValue(current: number, random: () => number): number {
  const n = roundHalfUp(clamp(current, 0, 100));
  const r = Math.floor(random() * 100);
  return r >= n ? r + 1 : r;
}

// The wait before the next flicker: 34 ms at the start, 254 ms at the end.
export function flickerDelay(progress: number): number {
  return 34 + clamp(progress, 0, 1) ** 3 * 220;
}

export const flickerMs = 620;
export const reducedFlickerMs = 120;
export const changeCommitDelayMs = 320;
