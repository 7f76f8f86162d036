import { describe, expect, it } from "vitest";
import type { RunningApp } from "../../bridge/types";
import {
  aimPull,
  biggestApp,
  cameBackBigger,
  clampPull,
  hasFallen,
  previewDotRadius,
  slingScene,
  slingVelocity,
  trajectoryDots,
} from "./sling";
import type { TowerBlock } from "./blockMeasures";

const GiB = 2 ** 30;
const app = (pid: number, bytes: number): RunningApp => ({
  pid,
  name: `app ${pid}`,
  kind: "app",
  bundleId: `b.${pid}`,
  path: "/x",
  startedAt: 0,
  bytes,
});

// The double stage: ground at 514, fork top at 454, the pouch resting at (130, 460).
const scene = slingScene(536);

describe("the pull", () => {
  it("rests 6 px below the fork top, 60 px above the ground", () => {
    expect(scene).toEqual({ groundY: 514, forkTop: 454, rest: { x: 130, y: 460 } });
  });

  it.each([
    ["inside the limit", { x: 40, y: 460 }, { x: -90, y: 0 }],
    ["too long", { x: 0, y: 460 }, { x: -96, y: 0 }],
    ["straight down", { x: 130, y: 600 }, { x: 0, y: 45 }],
    ["too long and too low", { x: 70, y: 540 }, { x: -57.6, y: 45 }],
    ["up and back", { x: 200, y: 400 }, { x: 70, y: -60 }],
  ])("of a pointer %s", (_, pointer, pull) => {
    const got = aimPull(pointer, scene, 96);
    expect(got.x).toBeCloseTo(pull.x, 6);
    expect(got.y).toBeCloseTo(pull.y, 6);
  });

  it("clampPull keeps the direction", () => {
    expect(clampPull({ x: 30, y: -40 }, 10)).toEqual({ x: 6, y: -8 });
    expect(clampPull({ x: 3, y: -4 }, 10)).toEqual({ x: 3, y: -4 });
  });
});

describe("slingVelocity", () => {
  it.each([
    ["10 px", { x: -10, y: 0 }, { x: 283.6, y: 0 }],
    ["48 px", { x: 0, y: 48 }, { x: 0, y: -603.6 }],
    ["a full pull", { x: -57.6, y: 76.8 }, { x: 750, y: -1000 }],
    ["twice the full pull", { x: -115.2, y: 153.6 }, { x: 750, y: -1000 }],
  ])("of %s, against the pull", (_, pull, velocity) => {
    const got = slingVelocity(pull, 96, 1250);
    expect(got.x).toBeCloseTo(velocity.x, 1);
    expect(got.y).toBeCloseTo(velocity.y, 1);
  });
});

describe("trajectoryDots", () => {
  const start = { x: 130, y: 460 };

  it("leaves a dot every second physics step under gravity and air friction", () => {
    const dots = trajectoryDots(start, { x: 600, y: 0 }, [], 760, 514);
    expect(dots[0].x).toBeCloseTo(149.94, 2);
    expect(dots[0].y).toBeCloseTo(460.833, 3);
    expect(dots[1].x).toBeCloseTo(169.8, 2);
    // It ends before the ball's bottom meets the ground.
    expect(dots.at(-1)!.y + 8).toBeLessThan(514);
    expect(dots).toHaveLength(8);
  });

  it("stops within 8 px of a block's box", () => {
    const free = trajectoryDots(start, { x: 1000, y: -300 }, [], 760, 514);
    expect(free.some((d) => d.x > 340)).toBe(true);
    const box = { minX: 300, minY: 300, maxX: 340, maxY: 520 };
    const blocked = trajectoryDots(start, { x: 1000, y: -300 }, [box], 760, 514);
    expect(blocked.length).toBeGreaterThan(3);
    expect(blocked.every((d) => d.x < 292)).toBe(true);
    expect(blocked).toEqual(free.slice(0, blocked.length));
  });

  it("stops when the ball leaves the stage sideways", () => {
    const dots = trajectoryDots(start, { x: -1250, y: -100 }, [], 760, 514);
    expect(dots.length).toBe(3);
    expect(dots.every((d) => d.x >= 0)).toBe(true);
  });

  it("places at most 90 dots, shrinking from 2.5 px", () => {
    expect(trajectoryDots(start, { x: 100, y: -1250 }, [], 760, 5000)).toHaveLength(90);
    expect(previewDotRadius(0)).toBe(2.5);
    expect(previewDotRadius(45)).toBeCloseTo(1.85, 10);
    expect(previewDotRadius(89)).toBeCloseTo(1.2144, 4);
  });
});

describe("hasFallen", () => {
  const block: TowerBlock = { app: app(1, GiB), x: 400, y: 300, w: 100, h: 40, upright: false };
  const stage = { width: 760, height: 536 };
  it.each([
    ["in place", 400, 300, 0, false],
    ["half its height lower", 400, 320, 0, false],
    ["more than half its height lower", 400, 320.5, 0, true],
    ["lifted far up", 400, 100, 0, false],
    ["half its width aside", 450, 300, 0, false],
    ["more than half its width to the left", 349.5, 300, 0, true],
    ["tilted 0.86 rad", 400, 300, 0.86, false],
    ["tilted 0.88 rad", 400, 300, 0.88, true],
    ["tilted -0.88 rad", 400, 300, -0.88, true],
    ["on its head", 400, 300, Math.PI, false],
    ["nearly on its head", 400, 300, Math.PI - 0.86, false],
    ["turned a full time and a bit", 400, 300, 2 * Math.PI + 0.1, false],
    ["turned 0.88 short of a half turn", 400, 300, Math.PI - 0.88, true],
    ["off the left of the stage", -1, 300, 0, true],
    ["below the stage", 400, 537, 0, true],
  ])("%s: %s", (_, x, y, angle, fallen) => {
    // The stage tests only matter with a block that starts near the edge.
    const near = x < 0 || y > 536 ? { ...block, x: x + 1, y: y - 1 } : block;
    expect(hasFallen(near, { x, y, angle }, stage)).toBe(fallen);
  });
});

describe("the app offered and the app that comes back", () => {
  it("offers the biggest, the first of equals", () => {
    const apps = [app(1, GiB), app(2, 3 * GiB), app(3, 3 * GiB)];
    expect(biggestApp(apps)).toBe(apps[1]);
    expect(biggestApp([])).toBeUndefined();
  });

  it("brings 1 GiB back as 1.15 GiB at the end of the list", () => {
    const apps = [app(1, 3 * GiB), app(2, GiB), app(3, 0.5 * GiB)];
    const after = cameBackBigger(apps, apps[1], 1.15);
    expect(after.map((a) => a.pid)).toEqual([1, 3, 2]);
    expect(after[2].bytes).toBeCloseTo(1.15 * GiB, 0);
    expect(after.slice(0, 2)).toEqual([apps[0], apps[2]]);
    expect(apps[1].bytes).toBe(GiB);
  });
});
