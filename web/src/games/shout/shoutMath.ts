// How loud the room is, as a level: decibels of the microphone's signal mapped
// onto 0..100, and a held level that keeps the loudest recent sound.
import { clamp, mapRange } from "../kit/math";

export const meterBars = 15;
export const heardThreshold = 4;
const quietDb = -55;
const loudDb = -8;

export function rms(samples: Float32Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const s of samples) sum += s * s;
  return Math.sqrt(sum / samples.length);
}

export function loudnessToValue(level: number): number {
  if (level <= 0) return 0;
  return clamp(mapRange(20 * Math.log10(level), quietDb, loudDb, 0, 100), 0, 100);
}

// Quiet input keeps the level; louder input raises it at once or lets it sink
// towards the input at `decayPerSec`.
export function holdLevel(level: number, input: number, decayPerSec: number, dt: number): number {
  if (input < heardThreshold) return level;
  return Math.max(input, level - decayPerSec * dt);
}

// The meter's bars, left to right: lit up to the input, the peak at the held level.
export function meterState(input: number, held: number): { lit: boolean; peak: boolean }[] {
  const lit = Math.round((input / 100) * meterBars);
  const peak = Math.round((held / 100) * meterBars);
  return Array.from({ length: meterBars }, (_, i) => ({ lit: i < lit, peak: peak > 0 && i === peak - 1 }));
}
