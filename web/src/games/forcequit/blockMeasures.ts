// A tower block and its measures: sizes from an app's memory use, the tower
// area, the squeeze that fits thick blocks into little room, and the plain
// stack every layout builds on.
import { clamp } from "../kit/math";
import type { RunningApp } from "../../bridge/types";

const MiB = 2 ** 20;
const smallApp = 256 * MiB;
const minThickness = 22;

export interface TowerBlock {
  app: RunningApp;
  // Centre and size, px.
  x: number;
  y: number;
  w: number;
  h: number;
  // Standing posts and bars.
  upright: boolean;
}

export interface TowerAreaInput {
  width: number;
  groundY: number;
  ceiling: number;
  left?: number;
  right?: number;
}

export interface TowerArea {
  width: number;
  groundY: number;
  ceiling: number;
  left: number;
  right: number;
  span: number;
  room: number;
}

export function towerArea(input: TowerAreaInput): TowerArea {
  const left = input.left ?? 0.36 * input.width;
  const right = input.right ?? input.width - 12;
  return {
    width: input.width,
    groundY: input.groundY,
    ceiling: input.ceiling,
    left,
    right,
    span: right - left,
    room: input.groundY - input.ceiling,
  };
}

// 26 px up to 256 MiB, 8 px more per doubling, at most 48 px.
export function blockThickness(bytes: number): number {
  return clamp(26 + 8 * Math.log2(Math.max(bytes, smallApp) / smallApp), 26, 48);
}

export function sizeFactor(bytes: number): number {
  return (blockThickness(bytes) - 26) / 22;
}

export function spanBySize(bytes: number, lo: number, hi: number): number {
  return lo + (hi - lo) * sizeFactor(bytes);
}

export function postWidth(bytes: number): number {
  return 26 + 6 * sizeFactor(bytes);
}

// How much the thicknesses above 22 px must shrink to fit in room.
export function squeezeFactor(thicknesses: readonly number[], room: number): number {
  const n = thicknesses.length;
  const sum = thicknesses.reduce((a, t) => a + t, 0);
  if (sum <= room) return 1;
  return Math.max(0, room - minThickness * n) / (sum - minThickness * n);
}

export function squeezed(thickness: number, factor: number): number {
  return minThickness + (thickness - minThickness) * factor;
}

// Blocks stacked upwards from bottom, each no wider than the one below.
export function stackBlocks(
  apps: readonly RunningApp[],
  x: number,
  bottom: number,
  room: number,
  minW: number,
  maxW: number,
): TowerBlock[] {
  const q = squeezeFactor(
    apps.map((a) => blockThickness(a.bytes)),
    room,
  );
  const blocks: TowerBlock[] = [];
  let top = bottom;
  let below = Infinity;
  for (const app of apps) {
    const h = squeezed(blockThickness(app.bytes), q);
    const w = Math.min(spanBySize(app.bytes, minW, maxW), below);
    blocks.push({ app, x, y: top - h / 2, w, h, upright: false });
    top -= h;
    below = w;
  }
  return blocks;
}
