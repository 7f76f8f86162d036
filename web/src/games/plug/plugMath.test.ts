import { describe, expect, it } from "vitest";
import {
  dragTarget,
  insertRegisters,
  plugScene,
  plugTaunt,
  pullDistance,
  pullFraction,
  socketOffset,
} from "./plugMath";

describe("plugScene", () => {
  it.each([
    [380, 268, { socketY: 150.08, socketFace: 346, seatedX: 326, restX: 114, anchor: { x: -26, y: 250 } }],
    // A narrow stage keeps the resting plug 44 px in.
    [120, 200, { socketY: 112, socketFace: 86, seatedX: 66, restX: 44, anchor: { x: -26, y: 182 } }],
  ])("a %s x %s stage", (width, height, want) => {
    const scene = plugScene(width, height);
    expect(scene.socketY).toBeCloseTo(want.socketY, 10);
    expect({ ...scene, socketY: 0 }).toEqual({ width, height, ...want, socketY: 0 });
  });
});

describe("insertRegisters", () => {
  const scene = plugScene(380, 268);
  // The prong tip is 32 px right of the centre; the face is at 346.
  it.each([
    ["prong tip 6 px short of the face", 308, 150, 150, true],
    ["prong tip 7 px short", 307, 150, 150, false],
    ["pushed past the face", 354, 150, 150, true],
    ["21.9 px above the socket", 320, 128.1, 150, true],
    ["22 px above the socket", 320, 128, 150, false],
    ["22 px below a socket that bobbed up by 16", 320, 156, 134, false],
    ["level with a socket that bobbed up by 16", 320, 134, 134, true],
  ])("%s: %s", (_, x, y, socketY, want) => {
    expect(insertRegisters(scene, x, y, socketY)).toBe(want);
  });
});

describe("socketOffset", () => {
  // One cycle takes 1 / 0.31 s.
  it.each([
    [0, 16, false, 0],
    [1 / (4 * 0.31), 16, false, 16],
    [3 / (4 * 0.31), 16, false, -16],
    [1 / (4 * 0.31), 8, false, 8],
    [1 / (4 * 0.31), 16, true, 0],
  ])("at %s s with drift %s and reduced motion %s sits at %s", (seconds, drift, reduced, want) => {
    expect(socketOffset(seconds, drift, reduced)).toBeCloseTo(want, 10);
  });
});

describe("plugTaunt", () => {
  it.each([
    [1, "wrong way up"],
    [2, "other way"],
    [3, "not like that"],
    [7, "still no"],
    [8, "wrong way up"],
    [12, "nope"],
  ])("the thrown-back insert number %s says %s", (n, want) => {
    expect(plugTaunt(n)).toBe(want);
  });
});

describe("the pull", () => {
  it.each([
    [300, 151, 149, 149 / 150],
    [300, 150, 150, 1],
    [300, 100, 200, 1],
    [300, 420, 0, 0],
  ])("from x %s to %s pulls %s px, a fraction of %s", (start, pointer, distance, fraction) => {
    expect(pullDistance(start, pointer)).toBe(distance);
    expect(pullFraction(pullDistance(start, pointer), 150)).toBeCloseTo(fraction, 10);
  });
});

describe("dragTarget", () => {
  const scene = plugScene(380, 268);
  it.each([
    [[200, 100], { x: 200, y: 100 }],
    [[0, 0], { x: 28, y: 26 }],
    [[500, 400], { x: 354, y: 242 }],
  ] as const)("a drag to %o aims at %o", ([x, y], want) => {
    expect(dragTarget(scene, x, y)).toEqual(want);
  });
});
