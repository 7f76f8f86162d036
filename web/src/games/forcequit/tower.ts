// The tower of running apps: block sizes from memory use, and the seven
// layouts that place one block per app inside the tower area. Pure: the same
// apps, area and layout always give the same blocks, so the drawn blocks and
// the physics bodies start at the same places.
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

export const layoutNames = ["column", "bars", "gate", "wall", "pyramid", "bridge", "pagoda"] as const;
export type LayoutName = (typeof layoutNames)[number];
export type LayoutChoice = readonly LayoutName[];

export const layoutMinimum: Record<LayoutName, number> = {
  column: 1,
  bars: 1,
  gate: 3,
  wall: 1,
  pyramid: 3,
  bridge: 5,
  pagoda: 3,
};

export function layoutKey(choice: LayoutChoice): string {
  return choice.join("+");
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

function squeezed(thickness: number, factor: number): number {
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
  const q = squeezeFactor(apps.map((a) => blockThickness(a.bytes)), room);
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

type Builder = (apps: readonly RunningApp[], area: TowerArea) => TowerBlock[] | null;

function column(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] {
  const a = Math.min(clamp(0.36 * area.width, 112, 140), area.span - 12);
  return stackBlocks(apps, area.right - 12 - a / 2, area.groundY, area.room, Math.min(80, a), a);
}

function bars(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const n = apps.length;
  const widths = apps.map((a) => postWidth(a.bytes));
  const sum = widths.reduce((a, w) => a + w, 0);
  const gap = n > 1 ? Math.min(28, (area.span - sum) / (n - 1)) : 0;
  if (n > 1 && gap < 4) return null;
  const hc = Math.min(area.room, 190);
  let edge = area.right;
  return apps.map((app, i) => {
    const w = widths[i];
    const h = Math.min(84, hc) + Math.max(0, hc - 84) * sizeFactor(app.bytes);
    const block = { app, x: edge - w / 2, y: area.groundY - h / 2, w, h, upright: true };
    edge -= w + gap;
    return block;
  });
}

function gate(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const [b1, b2, b3] = apps.map((a) => a.bytes);
  const n = apps.length;
  const l = clamp(spanBySize(b3, 110, Math.max(150, 0.4 * area.span)), 110, area.span);
  const u = blockThickness(b3);
  const d = area.right - l / 2;
  const m = Math.min(
    Math.min(64 + 70 * sizeFactor(b1), 64 + 70 * sizeFactor(b2)),
    90,
    area.room - u - 22 * (n - 3),
  );
  if (m < 44) return null;
  const p1 = postWidth(b1);
  const p2 = postWidth(b2);
  const postY = area.groundY - m / 2;
  const lintelTop = area.groundY - m - u;
  return [
    { app: apps[0], x: d + l / 2 - p1 / 2, y: postY, w: p1, h: m, upright: true },
    { app: apps[1], x: d - l / 2 + p2 / 2, y: postY, w: p2, h: m, upright: true },
    { app: apps[2], x: d, y: lintelTop + u / 2, w: l, h: u, upright: false },
    ...stackBlocks(apps.slice(3), d, lintelTop, area.room - m - u, 64, Math.min(120, l - 16)),
  ];
}

// Rows in tower order: `sizes` apps per row, cycling (the last row may be short).
function rowsOf<T>(items: readonly T[], sizes: (row: number) => number): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < items.length; ) {
    const take = Math.max(1, sizes(rows.length));
    rows.push(items.slice(i, i + take));
    i += take;
  }
  return rows;
}

function rowHeights(rows: readonly RunningApp[][], room: number): number[] {
  const firsts = rows.map((row) => blockThickness(row[0].bytes));
  const q = squeezeFactor(firsts, room);
  return firsts.map((t) => squeezed(t, q));
}

function wall(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] {
  const a = Math.min(area.span / 2, 110);
  const o = area.right - a;
  const rows = rowsOf(apps, (row) => (row % 2 === 0 ? 2 : 1));
  const heights = rowHeights(rows, area.room);
  const blocks: TowerBlock[] = [];
  let bottom = area.groundY;
  let singleBelow: number | undefined;
  rows.forEach((row, r) => {
    const h = heights[r];
    const y = bottom - h / 2;
    if (row.length === 2) {
      const e = singleBelow === undefined ? a : Math.min(a, singleBelow / 2 - 4);
      const [w1, w2] = row.map((app) => clamp(spanBySize(app.bytes, 64, a), 40, e));
      blocks.push({ app: row[0], x: o + w1 / 2, y, w: w1, h, upright: false });
      blocks.push({ app: row[1], x: o - w2 / 2, y, w: w2, h, upright: false });
    } else {
      const w = clamp(spanBySize(row[0].bytes, 96, 2 * a), 96, 2 * a);
      blocks.push({ app: row[0], x: o, y, w, h, upright: false });
      singleBelow = w;
    }
    bottom -= h;
  });
  return blocks;
}

function pyramid(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const n = apps.length;
  let c = 1;
  while ((c * (c + 1)) / 2 < n) c++;
  const o = Math.min(104, (area.span - 12 - 6 * (c - 1)) / c);
  if (o < 56) return null;
  const rows = rowsOf(apps, (row) => c - row);
  const heights = rowHeights(rows, area.room);
  const pitch = o + 6;
  const blocks: TowerBlock[] = [];
  let bottom = area.groundY;
  rows.forEach((row, t) => {
    const h = heights[t];
    const m = row.length;
    row.forEach((app, i) => {
      const x = area.right - 12 - o / 2 - (t * pitch) / 2 - (i + (c - t - m) / 2) * pitch;
      blocks.push({ app, x, y: bottom - h / 2, w: o, h, upright: false });
    });
    bottom -= h;
  });
  return blocks;
}

function bridge(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const n = apps.length;
  const v = Math.min(4, Math.floor((n - 1) / 2));
  const l = Math.min(area.span - 12, 320);
  if (l < 208) return null;
  const e = area.right - 12;
  const piers = apps.slice(0, 2 * v);
  const deck = apps[2 * v];
  const rest = apps.slice(2 * v + 1);
  const q = squeezeFactor(
    [
      ...piers.filter((_, i) => i % 2 === 0).map((a) => blockThickness(a.bytes)),
      blockThickness(deck.bytes),
      ...rest.map((a) => blockThickness(a.bytes)),
    ],
    area.room,
  );
  const blocks: TowerBlock[] = [];
  let bottom = area.groundY;
  let rightBelow = 84;
  let leftBelow = 84;
  for (let level = 0; level < v; level++) {
    const [right, left] = [piers[2 * level], piers[2 * level + 1]];
    const h = squeezed(blockThickness(right.bytes), q);
    const wr = level === 0 ? 84 : Math.min(spanBySize(right.bytes, 56, 84), rightBelow);
    const wl = level === 0 ? 84 : Math.min(spanBySize(left.bytes, 56, 84), leftBelow);
    blocks.push({ app: right, x: e - 42, y: bottom - h / 2, w: wr, h, upright: false });
    blocks.push({ app: left, x: e - l + 42, y: bottom - h / 2, w: wl, h, upright: false });
    rightBelow = wr;
    leftBelow = wl;
    bottom -= h;
  }
  const deckH = squeezed(blockThickness(deck.bytes), q);
  blocks.push({ app: deck, x: e - l / 2, y: bottom - deckH / 2, w: l, h: deckH, upright: false });
  const deckTop = bottom - deckH;
  blocks.push(...stackBlocks(rest, e - l / 2, deckTop, deckTop - area.ceiling, 64, Math.min(140, l - 40)));
  return blocks;
}

function pagoda(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const n = apps.length;
  const tiers = Math.floor(n / 3);
  const leftover = apps.slice(3 * tiers);
  const s = Math.min(area.span - 12, 240);
  const roofWidth = (t: number) => s * (1 - 0.18 * t);
  if (roofWidth(tiers - 1) < 96) return null;
  let roofs = 0;
  for (let t = 0; t < tiers; t++) roofs += blockThickness(apps[3 * t + 2].bytes);
  const d = Math.min(84, (area.room - roofs - 22 * leftover.length) / tiers);
  if (d < 44) return null;
  const f = area.right - 12 - s / 2;
  const blocks: TowerBlock[] = [];
  let bottom = area.groundY;
  for (let t = 0; t < tiers; t++) {
    const [right, left, roof] = apps.slice(3 * t, 3 * t + 3);
    const c = roofWidth(t);
    const pr = postWidth(right.bytes);
    const pl = postWidth(left.bytes);
    blocks.push({ app: right, x: f + c / 2 - pr / 2, y: bottom - d / 2, w: pr, h: d, upright: true });
    blocks.push({ app: left, x: f - c / 2 + pl / 2, y: bottom - d / 2, w: pl, h: d, upright: true });
    const u = blockThickness(roof.bytes);
    blocks.push({ app: roof, x: f, y: bottom - d - u / 2, w: c, h: u, upright: false });
    bottom -= d + u;
  }
  const maxW = Math.min(140, roofWidth(tiers - 1) - 16);
  blocks.push(...stackBlocks(leftover, f, bottom, bottom - area.ceiling, 64, maxW));
  return blocks;
}

const builders: Record<LayoutName, Builder> = { column, bars, gate, wall, pyramid, bridge, pagoda };

const tolerance = 0.001;

export function fitsArea(blocks: readonly TowerBlock[], area: TowerArea): boolean {
  return blocks.every(
    (b) =>
      b.x - b.w / 2 >= area.left - tolerance &&
      b.x + b.w / 2 <= area.right + tolerance &&
      b.y - b.h / 2 >= area.ceiling - tolerance &&
      b.y + b.h / 2 <= area.groundY + tolerance,
  );
}

// The layout's blocks, or null when it cannot hold these apps in the area.
export function tryLayout(
  apps: readonly RunningApp[],
  area: TowerArea,
  name: LayoutName,
): TowerBlock[] | null {
  if (apps.length < layoutMinimum[name]) return null;
  const blocks = builders[name](apps, area);
  if (!blocks || blocks.length !== apps.length || !fitsArea(blocks, area)) return null;
  return blocks;
}

// Side-by-side strips from the right edge leftwards, one layout each.
export function combineLayouts(
  apps: readonly RunningApp[],
  area: TowerArea,
  names: LayoutChoice,
): TowerBlock[] | null {
  const n = apps.length;
  const k = names.length;
  const usable = area.span - 28 * (k - 1);
  const blocks: TowerBlock[] = [];
  let taken = 0;
  let stripRight = area.right;
  for (let i = 0; i < k; i++) {
    const count = Math.floor(n / k) + (i < n % k ? 1 : 0);
    const stripLeft = i === k - 1 ? area.left : stripRight - (usable * count) / n;
    const strip = towerArea({
      width: area.width,
      groundY: area.groundY,
      ceiling: area.ceiling,
      left: stripLeft,
      right: stripRight,
    });
    const placed = tryLayout(apps.slice(taken, taken + count), strip, names[i]);
    if (!placed) return null;
    blocks.push(...placed);
    taken += count;
    stripRight = stripLeft - 28;
  }
  return blocks;
}

export function buildTower(
  apps: readonly RunningApp[],
  area: TowerArea,
  choice: LayoutChoice,
): TowerBlock[] {
  if (apps.length === 0) return [];
  if (choice.length > 1) {
    const combined = combineLayouts(apps, area, choice);
    if (combined) return combined;
  }
  if (choice[0] !== "column") {
    const single = tryLayout(apps, area, choice[0]);
    if (single) return single;
  }
  return column(apps, area);
}
