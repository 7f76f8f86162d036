// The layouts of posts and what they carry: standing bars, the gate with its
// lintel, the bridge with its piers and deck, and the pagoda's tiers of roofs.
// Each places one block per app or gives up with null.
import type { RunningApp } from "../../bridge/types";
import { clamp } from "../kit/math";
import {
  blockThickness,
  postWidth,
  sizeFactor,
  spanBySize,
  squeezeFactor,
  squeezed,
  stackBlocks,
  type TowerArea,
  type TowerBlock,
} from "./blockMeasures";

export function bars(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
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

export function gate(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
  const [b1, b2, b3] = apps.map((a) => a.bytes);
  const n = apps.length;
  const l = clamp(spanBySize(b3, 110, Math.max(150, 0.4 * area.span)), 110, area.span);
  const u = blockThickness(b3);
  const d = area.right - l / 2;
  const m = Math.min(Math.min(64 + 70 * sizeFactor(b1), 64 + 70 * sizeFactor(b2)), 90, area.room - u - 22 * (n - 3));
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

export function bridge(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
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

export function pagoda(apps: readonly RunningApp[], area: TowerArea): TowerBlock[] | null {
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
