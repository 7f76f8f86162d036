import { describe, expect, it } from "vitest";
import { circleOverlapArea, coveredPercent, driftAway, lightLeft } from "./eclipseMath";

// The lens of two intersecting circles, summed from its two circular segments.
function lensArea(r1: number, r2: number, d: number): number {
  const x = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  const segment = (r: number, h: number) => r * r * Math.acos(h / r) - h * Math.sqrt(r * r - h * h);
  return segment(r1, x) + segment(r2, d - x);
}

describe("circleOverlapArea", () => {
  it.each([
    ["apart", 44, 47, 100, 0],
    ["just touching", 44, 47, 91, 0],
    ["concentric", 44, 47, 0, Math.PI * 44 * 44],
    ["the small one inside, touching the rim", 44, 47, 3, Math.PI * 44 * 44],
    ["the small one inside the second argument", 47, 44, 2, Math.PI * 44 * 44],
    ["a negative distance as 0", 44, 47, -5, Math.PI * 44 * 44],
    ["equal circles a radius apart", 10, 10, 10, (2 * Math.PI * 100) / 3 - (Math.sqrt(3) / 2) * 100],
  ])("%s", (_, r1, r2, d, area) => {
    expect(circleOverlapArea(r1, r2, d)).toBeCloseTo(area, 9);
  });

  it.each([3.5, 10, 30, 44, 45.5, 60, 80, 90.9])("matches the lens of two segments %f px apart", (d) => {
    expect(circleOverlapArea(44, 47, d)).toBeCloseTo(lensArea(44, 47, d), 8);
    expect(circleOverlapArea(47, 44, d)).toBeCloseTo(lensArea(44, 47, d), 8);
  });
});

describe("the light left", () => {
  it.each([
    [0, 0],
    [3, 0],
    [10, 9],
    [30, 37],
    [44, 56],
    [60, 76],
    [80, 95],
    [91, 100],
    [200, 100],
  ])("with the centres %i px apart is %i", (d, light) => {
    expect(Math.round(lightLeft(d))).toBe(light);
  });

  it("is half for the distance at which the moon covers half the sun", () => {
    // Bisect for the half-covered distance, then check the value there.
    let lo = 3;
    let hi = 91;
    for (let i = 0; i < 60; i++) {
      const mid = (lo + hi) / 2;
      if (lensArea(44, 47, mid) > (Math.PI * 44 * 44) / 2) lo = mid;
      else hi = mid;
    }
    expect(lightLeft(lo)).toBeCloseTo(50, 6);
  });

  it("covers nothing of a sun without a radius", () => {
    expect(coveredPercent(0, 47, 0)).toBe(0);
    expect(coveredPercent(-1, 47, 0)).toBe(0);
  });
});

describe("driftAway", () => {
  it.each([
    ["away from the sun", { x: 30, y: 40 }, 10, 0.5, { x: 33, y: 44 }],
    ["straight down from the sun's centre", { x: 0, y: 0 }, 14, 1, { x: 0, y: 14 }],
    ["straight down when closer than 0.001", { x: 0.0005, y: 0 }, 14, 1, { x: 0.0005, y: 14 }],
    ["not at all without speed", { x: 30, y: 40 }, 0, 1, { x: 30, y: 40 }],
    ["not at all with a negative speed", { x: 30, y: 40 }, -3, 1, { x: 30, y: 40 }],
  ])("moves a point %s", (_, point, speed, dt, expected) => {
    const moved = driftAway(point, { x: 0, y: 0 }, speed, dt);
    expect(moved.x).toBeCloseTo(expected.x, 9);
    expect(moved.y).toBeCloseTo(expected.y, 9);
  });
});
