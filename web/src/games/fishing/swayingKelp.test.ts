import { describe, expect, it } from "vitest";
import { kelpPath, kelpStrands } from "./fishingDraw";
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
