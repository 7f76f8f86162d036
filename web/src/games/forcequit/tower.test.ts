import { describe, expect, it } from "vitest";
import type { RunningApp } from "../../bridge/types";
import {
  blockThickness,
  squeezeFactor,
  stackBlocks,
  towerArea,
  type TowerArea,
  type TowerBlock,
} from "./blockMeasures";
import { buildTower, combineLayouts, fitsArea, layoutMinimum, layoutNames, tryLayout, type LayoutName } from "./tower";

const MiB = 2 ** 20;
const GiB = 2 ** 30;

function app(pid: number, bytes: number, kind: RunningApp["kind"] = "app"): RunningApp {
  return { pid, name: `app ${pid}`, kind, bundleId: kind === "app" ? `b.${pid}` : "", path: "/x", startedAt: 0, bytes };
}

// n apps of the same size, biggest-first order by pid.
const same = (n: number, bytes = 256 * MiB) => Array.from({ length: n }, (_, i) => app(i + 1, bytes));
// n apps from 3.4 GiB down to about 0.26 GiB, as a busy machine has them.
const mixed = (n: number) => Array.from({ length: n }, (_, i) => app(i + 1, (3.4 - (3.14 * i) / 13) * GiB));

// The game's area on the double stage (760 x 536).
const stage = towerArea({ width: 760, groundY: 514, ceiling: 40, left: 180 });
const strip = (left: number, right: number, ceiling = 40): TowerArea =>
  towerArea({ width: 760, groundY: 514, ceiling, left, right });

const eps = 1e-6;
const overlaps = (a: TowerBlock, b: TowerBlock) =>
  Math.min(a.x + a.w / 2, b.x + b.w / 2) - Math.max(a.x - a.w / 2, b.x - b.w / 2) > eps &&
  Math.min(a.y + a.h / 2, b.y + b.h / 2) - Math.max(a.y - a.h / 2, b.y - b.h / 2) > eps;
// Resting on the ground or on the top of a block it overlaps sideways.
const supported = (block: TowerBlock, blocks: TowerBlock[], groundY: number) =>
  Math.abs(block.y + block.h / 2 - groundY) < eps ||
  blocks.some(
    (below) =>
      below !== block &&
      Math.abs(below.y - below.h / 2 - (block.y + block.h / 2)) < eps &&
      Math.min(block.x + block.w / 2, below.x + below.w / 2) - Math.max(block.x - block.w / 2, below.x - below.w / 2) >
        0,
  );
const rounded = (blocks: TowerBlock[]) =>
  blocks.map((b) => [b.app.pid, ...[b.x, b.y, b.w, b.h].map((v) => Math.round(v * 10) / 10), b.upright]);

describe("block measures", () => {
  it.each([
    ["100 MB", 100 * 1e6, 26],
    ["256 MiB", 256 * MiB, 26],
    ["512 MiB", 512 * MiB, 34],
    ["1 GiB", GiB, 42],
    ["1.6 GiB", 1.6 * GiB, 47.4],
    ["1.7 GiB", 1.7 * GiB, 48],
    ["2 GiB", 2 * GiB, 48],
    ["30 GiB", 30 * GiB, 48],
  ])("%s: %d bytes are %s px thick", (_, bytes, thickness) => {
    expect(blockThickness(bytes)).toBeCloseTo(thickness, 1);
  });

  it.each([
    ["fits", [26, 48], 100, 1],
    ["exactly fits", [26, 48], 74, 1],
    ["squeezed", [48, 48], 60, 16 / 52],
    ["no room above 22 px each", [30, 40], 40, 0],
  ])("squeezeFactor when it %s", (_, thicknesses, room, factor) => {
    expect(squeezeFactor(thicknesses, room)).toBeCloseTo(factor, 10);
  });

  it("derives the area's defaults from the stage width", () => {
    expect(towerArea({ width: 500, groundY: 300, ceiling: 40 })).toEqual({
      width: 500,
      groundY: 300,
      ceiling: 40,
      left: 180,
      right: 488,
      span: 308,
      room: 260,
    });
  });

  it("stacks each block on the one below and never wider than it", () => {
    const blocks = stackBlocks([app(1, 256 * MiB), app(2, 2 * GiB), app(3, GiB)], 100, 500, 400, 60, 140);
    expect(rounded(blocks)).toEqual([
      [1, 100, 487, 60, 26, false],
      [2, 100, 450, 60, 48, false],
      [3, 100, 405, 60, 42, false],
    ]);
  });
});

describe("the layouts", () => {
  // Every layout with its placement of hand-checked apps on the double stage.
  it.each<[LayoutName, RunningApp[], unknown[]]>([
    [
      "column",
      [app(1, 2 * GiB), app(2, 256 * MiB)],
      [
        [1, 666, 490, 140, 48, false],
        [2, 666, 453, 80, 26, false],
      ],
    ],
    [
      "bars",
      [app(1, 2 * GiB), app(2, 256 * MiB)],
      [
        [1, 732, 419, 32, 190, true],
        [2, 675, 472, 26, 84, true],
      ],
    ],
    [
      "gate",
      same(4),
      [
        [1, 735, 482, 26, 64, true],
        [2, 651, 482, 26, 64, true],
        [3, 693, 437, 110, 26, false],
        [4, 693, 411, 64, 26, false],
      ],
    ],
    // The fourth app is a pair's row left alone: one centred block.
    [
      "wall",
      same(4),
      [
        [1, 670, 501, 64, 26, false],
        [2, 606, 501, 64, 26, false],
        [3, 638, 475, 96, 26, false],
        [4, 638, 449, 96, 26, false],
      ],
    ],
    [
      "pyramid",
      same(3),
      [
        [1, 684, 501, 104, 26, false],
        [2, 574, 501, 104, 26, false],
        [3, 629, 475, 104, 26, false],
      ],
    ],
    [
      "bridge",
      same(5),
      [
        [1, 694, 501, 84, 26, false],
        [2, 458, 501, 84, 26, false],
        [3, 694, 475, 56, 26, false],
        [4, 458, 475, 56, 26, false],
        [5, 576, 449, 320, 26, false],
      ],
    ],
    [
      "pagoda",
      same(3),
      [
        [1, 723, 472, 26, 84, true],
        [2, 509, 472, 26, 84, true],
        [3, 616, 417, 240, 26, false],
      ],
    ],
  ])("%s places its apps", (name, apps, want) => {
    expect(rounded(tryLayout(apps, stage, name)!)).toEqual(want);
  });

  it("wall narrows a pair standing on a single block to its half less 4 px", () => {
    const blocks = tryLayout(same(5), stage, "wall")!;
    expect(rounded(blocks).slice(3)).toEqual([
      [4, 660, 449, 44, 26, false],
      [5, 616, 449, 44, 26, false],
    ]);
  });

  // Each failure condition, and the count just inside it.
  it.each<[string, LayoutName, RunningApp[], TowerArea, boolean]>([
    ["gate with two apps", "gate", same(2), stage, false],
    ["pyramid with two apps", "pyramid", same(2), stage, false],
    ["pagoda with two apps", "pagoda", same(2), stage, false],
    ["bridge with four apps", "bridge", same(4), stage, false],
    ["bridge with five apps", "bridge", same(5), stage, true],
    ["bars 4 px apart", "bars", same(5), strip(602, 748), true],
    ["bars 3.5 px apart", "bars", same(5), strip(604, 748), false],
    ["bars with no gap left", "bars", same(6), strip(600, 748), false],
    ["gate posts of 44 px under a 26 px lintel", "gate", same(3), strip(180, 748, 444), true],
    ["gate posts of 43 px", "gate", same(3), strip(180, 748, 445), false],
    ["gate posts short of 44 px for the two apps on the lintel", "gate", same(5), strip(180, 748, 414), false],
    ["pyramid blocks of 56 px", "pyramid", same(4), strip(556, 748), true],
    ["pyramid blocks below 56 px", "pyramid", same(4), strip(568, 748), false],
    ["a bridge deck of 208 px", "bridge", same(5), strip(528, 748), true],
    ["a bridge deck below 208 px", "bridge", same(5), strip(529, 748), false],
    ["a pagoda's top roof of 110 px", "pagoda", same(12), stage, true],
    ["a pagoda's top roof below 96 px", "pagoda", same(15), stage, false],
    ["pagoda posts of 44 px", "pagoda", same(3), strip(180, 748, 514 - 70), true],
    ["pagoda posts below 44 px", "pagoda", same(3), strip(180, 748, 514 - 69), false],
  ])("%s: %s", (_, name, apps, area, holds) => {
    expect(tryLayout(apps, area, name) !== null).toBe(holds);
  });

  // Whatever the apps, a layout that holds them places each once, in tower
  // order, inside the area, without overlaps, each block resting on something.
  const lists = [1, 2, 3, 5, 6, 9, 13, 14].flatMap((n) => [same(n), mixed(n), same(n, 30 * GiB)]);
  it.each(layoutNames.flatMap((name) => lists.map((apps) => [name, apps.length, apps] as const)))(
    "%s with %s apps holds them soundly or not at all",
    (name, _, apps) => {
      const blocks = tryLayout(apps, stage, name);
      expect(blocks !== null).toBe(apps.length >= layoutMinimum[name]);
      if (!blocks) return;
      expect(blocks.map((b) => b.app)).toEqual(apps);
      expect(fitsArea(blocks, stage)).toBe(true);
      for (const a of blocks) for (const b of blocks) if (a !== b) expect(overlaps(a, b)).toBe(false);
      for (const block of blocks) expect(supported(block, blocks, stage.groundY)).toBe(true);
      expect(tryLayout(apps, stage, name)).toEqual(blocks);
    },
  );
});

describe("buildTower", () => {
  it("builds nothing without apps", () => {
    expect(buildTower([], stage, ["pagoda", "bars"])).toEqual([]);
  });

  it.each<[string, RunningApp[], LayoutName[], LayoutName[]]>([
    ["gate with two apps is a column", same(2), ["gate"], ["column"]],
    ["pyramid with two apps is a column", same(2), ["pyramid"], ["column"]],
    ["pagoda with two apps is a column", same(2), ["pagoda"], ["column"]],
    ["bridge with two apps is a column", same(2), ["bridge"], ["column"]],
    ["a combination whose bridge strip is too narrow is its bridge alone", mixed(6), ["bridge", "gate"], ["bridge"]],
    [
      "a combination that fails, with a first layout that fails, is a column",
      same(4),
      ["bridge", "pyramid"],
      ["column"],
    ],
  ])("%s", (_, apps, choice, fallback) => {
    const built = buildTower(apps, stage, choice);
    const expected =
      fallback[0] === "column" ? buildTower(apps, stage, ["column"]) : tryLayout(apps, stage, fallback[0]);
    expect(built).toEqual(expected);
    expect(built).toHaveLength(apps.length);
  });

  it("lays a combination in strips from the right, 28 px apart, the last reaching the left edge", () => {
    const apps = mixed(5);
    const blocks = buildTower(apps, stage, ["column", "bars"]);
    expect(blocks).toEqual(combineLayouts(apps, stage, ["column", "bars"]));
    // Three apps in the first strip (424..748), two in the last (180..396).
    expect(blocks.slice(0, 3)).toEqual(tryLayout(apps.slice(0, 3), strip(424, 748), "column"));
    expect(blocks.slice(3)).toEqual(tryLayout(apps.slice(3), strip(180, 396), "bars"));
  });

  it("gives a column even when it overflows the area", () => {
    const apps = same(30, 30 * GiB);
    const blocks = buildTower(apps, strip(180, 748, 400), ["column"]);
    expect(blocks).toHaveLength(30);
    expect(fitsArea(blocks, strip(180, 748, 400))).toBe(false);
    expect(blocks.every((b) => b.h === 22)).toBe(true);
  });

  it("gives the same blocks for the same inputs", () => {
    for (const choice of [["wall"], ["pagoda", "bars"], ["gate", "wall", "column"]] as LayoutName[][]) {
      expect(buildTower(mixed(14), stage, choice)).toEqual(buildTower(mixed(14), stage, choice));
    }
  });
});
