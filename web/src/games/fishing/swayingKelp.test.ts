import { describe, expect, it } from "vitest";
import { kelpPath, kelpStrands, round2 } from "./fishingDraw";
import { text2 } from "./numberText";
import { swayingKelp } from "./swayingKelp";

interface Segment {
  kind: string;
  control?: number[];
  end: number[];
}

// A path of M, Q, T, L and Z in absolute coordinates as the segments it
// draws, each smooth quadratic with the control point it stands for.
function segments(d: string): Segment[] {
  const drawn: Segment[] = [];
  let at = [0, 0];
  let control = [0, 0];
  for (const [, kind, args] of d.matchAll(/([MQTLZ])([^MQTLZ]*)/g)) {
    const n = (args!.match(/-?\d+(\.\d+)?/g) ?? []).map(Number);
    if (kind === "Q") control = n.slice(0, 2);
    else if (kind === "T") control = [2 * at[0]! - control[0]!, 2 * at[1]! - control[1]!];
    const end = n.slice(-2);
    drawn.push(kind === "Q" || kind === "T" ? { kind: "Q", control, end } : { kind: kind!, end });
    if (end.length) at = end;
  }
  return drawn;
}

describe("swaying kelp", () => {
  it("draws every strand's curve as kelpPath does at any time: its controls to the digit, its ends within 0.01 px", () => {
    for (const [width, height] of [
      [380, 268],
      [517, 301],
    ] as const) {
      for (const strand of kelpStrands(width, height)) {
        const at = swayingKelp(strand);
        for (const s of [0, 0.016, 1.3, 2.71828, 57.123, 1234.5678]) {
          const drawn = at(s);
          const expected = kelpPath(strand.base, strand.height, strand.phase, s);
          expect(drawn.rib).toBe(expected.rib);
          const ours = segments(drawn.outline);
          const theirs = segments(expected.outline);
          expect(ours.map((g) => g.kind)).toEqual(theirs.map((g) => g.kind));
          ours.forEach((segment, i) => {
            const want = theirs[i]!;
            if (want.control) {
              expect(segment.control!.map(round2)).toEqual(want.control);
              segment.control!.forEach((v, j) => expect(Math.abs(v - want.control![j]!)).toBeLessThan(1e-9));
            }
            const close = segment.kind === "Q" ? 0.0100001 : 0;
            segment.end.forEach((v, j) => expect(Math.abs(v - want.end[j]!)).toBeLessThanOrEqual(close));
          });
        }
      }
    }
  });

  it("writes one full quadratic and then only the ends of smooth ones", () => {
    const { outline } = swayingKelp(kelpStrands(380, 268)[0]!)(1.3);
    expect(outline.match(/[A-Z]/g)!.join("")).toBe(`MQ${"T".repeat(30)}LZ`);
  });
});

describe("text2", () => {
  it("prints a number as round2 does", () => {
    const edges = [0, -0, 0.125, -0.125, -2.375, 0.004, -0.004, 0.005, -0.005, 0.015, 1.005, -1.005, 12, -12, 0.1, -0.1, 0.09, 9.99, 99.995, 100.5, -0.5, 358.2, 123456.78];
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 2000 - 1000;
    for (const v of [...edges, ...Array.from({ length: 5000 }, random)]) expect(text2(v)).toBe(`${round2(v)}`);
  });
});
