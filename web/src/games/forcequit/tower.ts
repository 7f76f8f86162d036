// The tower of running apps: the seven layouts by name, and the building of
// a tower from a layout choice, falling back to simpler layouts when one
// cannot hold the apps. Pure: the same apps, area and layout always give the
// same blocks, so the drawn blocks and the physics bodies start at the same
// places.
import type { RunningApp } from "../../bridge/types";
import { towerArea, type TowerArea, type TowerBlock } from "./blockMeasures";
import { bars, bridge, gate, pagoda } from "./postLayouts";
import { column, pyramid, wall } from "./rowLayouts";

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

type Builder = (apps: readonly RunningApp[], area: TowerArea) => TowerBlock[] | null;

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
export function tryLayout(apps: readonly RunningApp[], area: TowerArea, name: LayoutName): TowerBlock[] | null {
  if (apps.length < layoutMinimum[name]) return null;
  const blocks = builders[name](apps, area);
  if (!blocks || blocks.length !== apps.length || !fitsArea(blocks, area)) return null;
  return blocks;
}

// Side-by-side strips from the right edge leftwards, one layout each.
export function combineLayouts(apps: readonly RunningApp[], area: TowerArea, names: LayoutChoice): TowerBlock[] | null {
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

export function buildTower(apps: readonly RunningApp[], area: TowerArea, choice: LayoutChoice): TowerBlock[] {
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
