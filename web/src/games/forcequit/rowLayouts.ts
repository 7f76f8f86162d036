// The layouts of rows and stacks: the column, the wall of alternating rows
// and the pyramid. Each places one block per app; the pyramid gives up with
// null when its blocks would come out too narrow.
import type { RunningApp } from "../../bridge/types";
import { clamp } from "../kit/math";
import {
  blockThickness,
  spanBySize,
  squeezeFactor,
  squeezed,
  stackBlocks,
  type TowerArea,
  type TowerBlock,
} from "./blockMeasures";

export function column(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] {
  const a = Math.min(clamp(0.36 * area.width, 112, 140), area.span - 12);
  return stackBlocks(apps, area.right - 12 - a / 2, area.groundY, area.room, Math.min(80, a), a);
}

// Rows in tower order: `sizes` apps per row, cycling (the last row may be short).
function rowsOf<T>(items: readonly T[], sizes: (row: number) => number): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < items.length;) {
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

export function wall(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] {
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

export function pyramid(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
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
