import { describe, expect, it } from "vitest";
import {
  buttonPlacement,
  distanceToRect,
  fleeRadius,
  pickEscapeSpot,
  pickTaunt,
  spotBounds,
  taunts,
  trackPointer,
  type EscapeQuery,
  type TrackedPointer,
} from "./runawayMath";

const still = (x: number, y: number): TrackedPointer => ({ x, y, vx: 0, vy: 0, seen: true });

describe("distanceToRect", () => {
  const rect = { x: 10, y: 20, w: 100, h: 50 };
  it.each([
    ["inside", { x: 50, y: 40 }, 0],
    ["on the edge", { x: 110, y: 30 }, 0],
    ["left of it", { x: 4, y: 30 }, 6],
    ["below it", { x: 60, y: 82 }, 12],
    ["off a corner", { x: 113, y: 74 }, 5],
  ])("a point %s is %s px away", (_, point, want) => {
    expect(distanceToRect(point, rect)).toBeCloseTo(want, 10);
  });
});

describe("fleeRadius", () => {
  it.each([
    [80, 0, 80],
    [80, 5, 61.25],
    [80, 9, 52.19],
    [80, 20, 40.77],
    [80, 500, 36],
    // Never below 34 px, however small the base.
    [50, 500, 34],
  ])("base %s after %s dodges is %s px", (base, dodges, want) => {
    expect(fleeRadius(base, dodges)).toBeCloseTo(want, 1);
  });
});

describe("pickEscapeSpot", () => {
  // A 380 x 268 stage: corners from (10, 10) to (242, 206).
  const bounds = spotBounds(380, 268);
  const query = (over: Partial<EscapeQuery>): EscapeQuery => ({
    pointer: still(20, 20),
    current: { x: 126, y: 108 },
    bounds,
    size: { w: 128, h: 52 },
    lead: 0.22,
    gridX: 9,
    gridY: 7,
    random: () => 0,
    ...over,
  });

  it.each([
    ["runs to the corner opposite a still pointer", {}, { x: 242, y: 206 }],
    [
      "runs from where a moving pointer will be, not where it is",
      { pointer: { x: 300, y: 230, vx: -1000, vy: 0, seen: true } },
      { x: 242, y: 10 },
    ],
    [
      "without a lead it runs from where the pointer is",
      { pointer: { x: 300, y: 230, vx: -1000, vy: 0, seen: true }, lead: 0 },
      { x: 10, y: 10 },
    ],
    ["keeps the first of equal scores, walking columns first", { pointer: still(190, 134) }, { x: 10, y: 10 }],
    ["a one-cell grid gives the minimum corner", { gridX: 1, gridY: 1, pointer: still(0, 0) }, { x: 10, y: 10 }],
  ])("%s", (_, over, want) => {
    const spot = pickEscapeSpot(query(over));
    expect(spot.x).toBeCloseTo(want.x, 10);
    expect(spot.y).toBeCloseTo(want.y, 10);
  });

  it.each([
    [{ x: 242, y: 206 }, still(0, 0)],
    [{ x: 10, y: 10 }, still(380, 268)],
    [{ x: 126, y: 108 }, still(190, 300)],
  ])("from %o moves at least 60 px to a grid corner inside the margins", (current, pointer) => {
    const spot = pickEscapeSpot(query({ current, pointer }));
    expect(Math.hypot(spot.x - current.x, spot.y - current.y)).toBeGreaterThanOrEqual(60);
    expect(spot.x).toBeGreaterThanOrEqual(10);
    expect(spot.x).toBeLessThanOrEqual(242);
    expect(spot.y).toBeGreaterThanOrEqual(10);
    expect(spot.y).toBeLessThanOrEqual(206);
    expect(((spot.x - 10) / 29) % 1).toBeCloseTo(0, 10);
    expect(((spot.y - 10) / (196 / 6)) % 1).toBeCloseTo(0, 10);
  });

  it("lets chance decide between spots that score alike", () => {
    // Cells are visited column by column, seven rows each; the bonus of the
    // (10, 206) cell (the seventh) outweighs the (10, 10) one.
    let cell = 0;
    const random = () => (cell++ === 6 ? 0.99 : 0);
    expect(pickEscapeSpot(query({ pointer: still(190, 134), random }))).toEqual({ x: 10, y: 206 });
  });
});

describe("pickTaunt", () => {
  it.each([
    [1, 0, "nice try"],
    [4, 0.99, "too slow"],
    [5, 0, "still no"],
    [9, 0.5, "not close"],
    [10, 0, "you can't"],
    [14, 0.99, "still?"],
    [15, 0, "esc works, you know"],
    [40, 0.99, "i do this all day"],
  ])("after %s dodges with chance %s says %s", (dodges, r, want) => {
    expect(pickTaunt(dodges, () => r)).toBe(want);
  });

  it("has four tiers of three lines", () => {
    expect(taunts.map((tier) => tier.length)).toEqual([3, 3, 3, 3]);
  });
});

describe("trackPointer", () => {
  const unseen: TrackedPointer = { x: -999, y: -999, vx: 0, vy: 0, seen: false };
  it.each([
    ["the first event only places it", unseen, [40, 50, 0.01], { x: 40, y: 50, vx: 0, vy: 0 }],
    ["10 px right in 10 ms", still(0, 0), [10, 0, 0.01], { x: 10, y: 0, vx: 300, vy: 0 }],
    [
      "smooths onto an earlier speed",
      { ...still(0, 0), vx: 100, vy: -50 },
      [0, 5, 0.01],
      { x: 0, y: 5, vx: 70, vy: 115 },
    ],
    ["events at the same time count 1/240 s apart", still(0, 0), [0, 1, 0], { x: 0, y: 1, vx: 0, vy: 72 }],
  ] as const)("%s", (_, pointer, [x, y, dt], want) => {
    const next = trackPointer(pointer, x, y, dt);
    expect(next.seen).toBe(true);
    expect(next.x).toBe(want.x);
    expect(next.y).toBe(want.y);
    expect(next.vx).toBeCloseTo(want.vx, 8);
    expect(next.vy).toBeCloseTo(want.vy, 8);
  });
});

describe("buttonPlacement", () => {
  it.each([
    [[100, 80, 0], { x: 100, y: 80, tilt: 0 }],
    [[2, -5, -900], { x: 10, y: 10, tilt: -7 }],
    [[260, 230, 900], { x: 242, y: 206, tilt: 7 }],
    [[50, 50, 270], { x: 50, y: 50, tilt: 3 }],
  ] as const)("a spring at %o is drawn at %o", ([x, y, vx], want) => {
    expect(buttonPlacement(x, y, vx, 380, 268)).toEqual(want);
  });
});
