import { describe, expect, it } from "vitest";
import { sceneGeometry } from "./fishingMath";
import { kelpPath, kelpStrands, linePath, rodPath, sandPath, splashStrokes, wavePath, wifiArc } from "./fishingDraw";

// The numbers of a path text, in order.
const numbers = (d: string) => (d.match(/-?\d+(\.\d+)?/g) ?? []).map(Number);

describe("wavePath", () => {
  it("starts at x 0 and steps 12 px to just past the right edge, y to 2 decimals", () => {
    const d = wavePath(36, 46, 1);
    expect(d).toBe(
      `M0 ${Math.round((46 + 2.2 * Math.sin(1.3)) * 100) / 100}` +
        [12, 24, 36, 48].map((x) => `L${x} ${Math.round((46 + 2.2 * Math.sin(x / 26 + 1.3)) * 100) / 100}`).join(""),
    );
  });
});

describe("kelp", () => {
  it("stands nine strands in three clumps on the sand, ribs on even strands", () => {
    const strands = kelpStrands(380, 268);
    expect(strands.map((s) => [s.base.x, s.height, s.rib])).toEqual([
      [9.5, 74, true],
      [16.5, 104, false],
      [23.5, 58, true],
      [30.5, 88, false],
      [0.36 * 380 - 3.5, 40, true],
      [0.36 * 380 + 3.5, 54, false],
      [358 - 7, 96, true],
      [358, 66, false],
      [358 + 7, 82, true],
    ]);
    expect(strands.every((s) => s.base.y === 247)).toBe(true);
    expect(strands[1].phase).toBeCloseTo(20 * 0.13 + 1.9, 10);
  });

  it("outlines a strand with 33 points: quadratic halves, a straight last step, closed; rib of nine", () => {
    const { outline, rib } = kelpPath({ x: 50, y: 200 }, 80, 0, 0);
    expect(outline.startsWith("M46.5 200Q")).toBe(true);
    expect(outline.match(/Q/g)).toHaveLength(31);
    expect(outline.endsWith("Z")).toBe(true);
    // The last point is the right edge at the base: centre 50 + 3.5.
    expect(outline).toMatch(/L53\.5 200Z$/);
    const ribNumbers = numbers(rib);
    expect(ribNumbers).toHaveLength(18);
    expect(ribNumbers.slice(0, 2)).toEqual([50, 200]);
    // The ninth centre point is halfway up.
    expect(ribNumbers.at(-1)).toBe(160);
  });

  it("sways with time at the top only", () => {
    const still = numbers(kelpPath({ x: 50, y: 200 }, 80, 0, 0).outline);
    const later = numbers(kelpPath({ x: 50, y: 200 }, 80, 0, 1).outline);
    expect(later.slice(0, 2)).toEqual(still.slice(0, 2));
    expect(later).not.toEqual(still);
    // Halfway up the sway is a quarter of its full 6 px.
    const ribX = numbers(kelpPath({ x: 50, y: 200 }, 80, 0, 1).rib).at(-2);
    expect(ribX).toBeCloseTo(50 + 5.5 * Math.sqrt(0.5) * Math.sin(3.4) + 1.5 * Math.sin(2.2), 2);
  });
});

describe("fixed shapes", () => {
  const scene = sceneGeometry(380, 268);

  it("draws the sand, the rod and the quarter-circle Wi-Fi arcs", () => {
    expect(sandPath(380, 246)).toBe("M0 246Q95 241 190 246T380 246");
    expect(rodPath(scene, 0)).toBe("M388 36Q304 12 220 16");
    expect(rodPath(scene, 1)).toBe("M388 36Q304 20 220 6");
    expect(wifiArc(6)).toBe("M-4.24 -0.24A6 6 0 0 1 4.24 -0.24");
  });

  it("sags the line only while the hook flies", () => {
    const tip = { x: 220, y: 16 };
    const hook = { x: 220, y: 54 };
    expect(linePath(tip, hook, 0.5, true)).toBe("M220 16Q220 46 220 54");
    expect(linePath(tip, hook, 1, false)).toBe("M220 16Q220 35 220 54");
  });

  it.each([
    [0, ["translate(216 44) rotate(-30)", "translate(220 44) rotate(0)", "translate(224 44) rotate(30)"], 1],
    [1, ["translate(206 42) rotate(-30)", "translate(220 42) rotate(0)", "translate(234 42) rotate(30)"], 0],
  ])("splashes at progress %s", (p, transforms, opacity) => {
    const strokes = splashStrokes(220, p);
    expect(strokes.map((s) => s.transform)).toEqual(transforms);
    expect(strokes.every((s) => s.opacity === opacity)).toBe(true);
  });
});
