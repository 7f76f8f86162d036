import { describe, expect, it } from "vitest";
import { kelpPath, kelpStrands, round2 } from "./fishingDraw";
import { text2 } from "./numberText";
import { swayingKelp } from "./swayingKelp";

describe("swaying kelp", () => {
  it("draws every strand as kelpPath does, to the digit, at any time", () => {
    for (const [width, height] of [
      [380, 268],
      [517, 301],
    ] as const) {
      for (const strand of kelpStrands(width, height)) {
        const at = swayingKelp(strand);
        for (const s of [0, 0.016, 1.3, 2.71828, 57.123, 1234.5678]) {
          expect(at(s)).toEqual(kelpPath(strand.base, strand.height, strand.phase, s));
        }
      }
    }
  });
});

describe("text2", () => {
  it("prints a number as round2 does", () => {
    const edges = [
      0, -0, 0.125, -0.125, -2.375, 0.004, -0.004, 0.005, -0.005, 0.015, 1.005, -1.005, 12, -12, 0.1, -0.1, 0.09, 9.99,
      99.995, 100.5, -0.5, 358.2, 123456.78,
    ];
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 2000 - 1000;
    for (const v of [...edges, ...Array.from({ length: 5000 }, random)]) expect(text2(v)).toBe(`${round2(v)}`);
  });
});
