import { describe, expect, it } from "vitest";
import { countOpaque, coverageToValue, fillCanvasWidth, outlinePlacement } from "./fillMath";

describe("coverageToValue", () => {
  it.each([
    [0, 0],
    [0.02, 0],
    [0.93, 100],
    [1, 100],
    [0.475, 50],
  ])("a painted share of %s gives %s", (ratio, want) => {
    expect(coverageToValue(ratio)).toBeCloseTo(want, 10);
  });
});

describe("outline placement", () => {
  it.each([
    [348, { k: 1.56, x: (348 - 156) / 2, y: 0 }],
    [100, { k: 1, x: 0, y: 28 }],
    [0, { k: 0, x: 0, y: 78 }],
  ])("canvas width %s", (width, want) => {
    const place = outlinePlacement(width);
    expect(place.k).toBeCloseTo(want.k, 10);
    expect(place.x).toBeCloseTo(want.x, 10);
    expect(place.y).toBeCloseTo(want.y, 10);
  });

  it("leaves 16 px on each side of the stage and never goes negative", () => {
    expect(fillCanvasWidth(380)).toBe(348);
    expect(fillCanvasWidth(20)).toBe(0);
  });

  it("counts pixels whose alpha is above 128", () => {
    const data = new Uint8ClampedArray([0, 0, 0, 129, 255, 255, 255, 128, 0, 0, 0, 255]);
    expect(countOpaque(data)).toBe(2);
  });
});
