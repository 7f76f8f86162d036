// The numbers and outlines behind Color it in.
import { clamp } from "../kit/math";
import type { SettingKey } from "../types";

export const fillCanvasHeight = 156;
export const brushWidth = 20;
export const sampleSize = 64;
export const sampleEveryFrames = 4;
export const fillStrokeSpeedPx = 22;

export const outlinePaths: Partial<Record<SettingKey, string>> = {
  volume: "M20 40 H36 L60 20 V80 L36 60 H20 Z",
  brightness: "M26 42 a24 24 0 1 0 48 0 a24 24 0 1 0 -48 0 Z M39 68 h22 v11 h-22 Z",
};

export const outlineNouns: Partial<Record<SettingKey, string>> = {
  volume: "speaker",
  brightness: "light bulb",
};

// The painted share of the outline as a level: 2 % or less is 0, 93 % or more is 100.
export function coverageToValue(ratio: number): number {
  return clamp((ratio - 0.02) / 0.91, 0, 1) * 100;
}

export function fillCanvasWidth(stageWidth: number): number {
  return Math.max(stageWidth - 32, 0);
}

// Where the 100 x 100 outline lands on a canvas of the given width.
export function outlinePlacement(canvasWidth: number): { k: number; x: number; y: number } {
  const k = Math.min(canvasWidth, fillCanvasHeight) / 100;
  return { k, x: (canvasWidth - 100 * k) / 2, y: (fillCanvasHeight - 100 * k) / 2 };
}

// Counts the pixels of an RGBA buffer whose alpha exceeds 128.
export function countOpaque(data: Uint8ClampedArray): number {
  let count = 0;
  for (let i = 3; i < data.length; i += 4) if (data[i] > 128) count++;
  return count;
}
