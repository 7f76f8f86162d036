import { describe, expect, it } from "vitest";
import { flickerDelay, randomOtherValue } from "./changeMath";

describe("randomOtherValue", () => {
  it.each([
    [50, 0, 0],
    [50, 0.49, 49],
    [50, 0.5, 51],
    [50, 0.999, 100],
    [100, 0.999, 99],
    [100, 0, 0],
    [0, 0, 1],
    [0, 0.999, 100],
    [42.5, 0.43, 44],
    [42.5, 0.42, 42],
    [140, 0.999, 99],
    [-8, 0, 1],
  ])("current %s with random %s gives %s", (current, r, want) => {
    expect(randomOtherValue(current, () => r)).toBe(want);
  });

  it("never gives the rounded current value and reaches every other one", () => {
    for (const current of [0, 37, 49.5, 100]) {
      const n = Math.floor(current + 0.5);
      const seen = new Set<number>();
      for (let i = 0; i < 100; i++) seen.add(randomOtherValue(current, () => (i + 0.5) / 100));
      expect(seen.has(n)).toBe(false);
      expect(seen.size).toBe(100);
      expect([...seen].every((v) => Number.isInteger(v) && v >= 0 && v <= 100)).toBe(true);
    }
  });
});

describe("flickerDelay", () => {
  it.each([
    [0, 34],
    [1, 254],
    [0.5, 34 + 0.125 * 220],
    [-1, 34],
    [3, 254],
  ])("progress %s waits %s ms", (progress, want) => {
    expect(flickerDelay(progress)).toBeCloseTo(want, 10);
  });
});
