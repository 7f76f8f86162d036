import { describe, expect, it } from "vitest";
import { difficultyTable } from "../difficulty";
import { wifiNetwork as net } from "../../../test/wifiNetworks";
import {
  castHook,
  castPose,
  type Fish,
  fishMouth,
  isHooked,
  nearestOpenFish,
  pickFishNetworks,
  rodTip,
  sceneGeometry,
  signalTickDelays,
  spawnFish,
  stepFish,
  truncateName,
  updateCuriosity,
} from "./fishingMath";

// Cycles through the given numbers, for deterministic draws.
const sequence = (...values: number[]) => {
  let i = 0;
  return () => values[i++ % values.length];
};

describe("pickFishNetworks", () => {
  const S = (n: string) => net(n, true);
  const O = (n: string) => net(n, false);
  it.each([
    ["four secured, no open: the first three", [S("a"), S("b"), S("c"), S("d")], ["a", "b", "c"]],
    ["one secured, four open: it and the first two open", [O("p"), S("a"), O("q"), O("r"), O("s")], ["a", "p", "q"]],
    [
      "secured first, each kind in scan order",
      [O("p"), S("a"), O("q"), S("b"), S("c"), S("d")],
      ["a", "b", "c", "p", "q"],
    ],
    ["only open", [O("p"), O("q"), O("r")], ["p", "q"]],
    ["nothing", [], []],
  ])("%s", (_, scan, want) => {
    expect(pickFishNetworks(scan, null).map((n) => n.ssid)).toEqual(want);
  });

  it("drops the joined network, unnamed entries and repeats, keeping a repeat's first occurrence", () => {
    const first = net("Cafe", true, { rssi: -41 });
    const scan = [net("Home", true), net("", true), first, net("Cafe", false, { rssi: -80 }), net("Lib", false)];
    const picked = pickFishNetworks(scan, "Home");
    expect(picked).toEqual([first, scan[4]]);
  });

  it("never takes more than the limit", () => {
    const scan = [net("a", true), net("b", true), net("p", false), net("q", false)];
    expect(pickFishNetworks(scan, null, 3).map((n) => n.ssid)).toEqual(["a", "b", "p"]);
    expect(pickFishNetworks(scan, null, 1).map((n) => n.ssid)).toEqual(["a"]);
  });
});

describe("spawnFish", () => {
  const waterLine = 46;
  const sandLine = 268 - 22;
  const depth = sandLine - waterLine;

  it("puts a single secured fish in the middle of the secured band", () => {
    const [fish] = spawnFish([net("a", true)], waterLine, sandLine, 380, sequence(0.5));
    expect(fish.laneY).toBeCloseTo(waterLine + 0.29 * depth, 10);
    expect(fish.y).toBe(fish.laneY);
  });

  it("spreads each kind over its own band and draws place, way, speed and size", () => {
    // Draws just under 1 keep the shuffle in order, so lanes follow choice order.
    const choice = [net("a", true), net("b", true), net("c", true), net("p", false), net("q", false)];
    const fish = spawnFish(choice, waterLine, sandLine, 380, sequence(0.999));
    expect(fish.map((f) => f.laneY)).toEqual(
      [
        waterLine + 0.12 * depth,
        waterLine + 0.29 * depth,
        waterLine + 0.46 * depth,
        waterLine + 0.66 * depth,
        waterLine + 0.86 * depth,
      ].map((y) => expect.closeTo(y, 10)),
    );
    const low = spawnFish([net("a", true), net("p", false)], waterLine, sandLine, 380, sequence(0));
    expect(low.map((f) => [f.x, f.dir, f.speed, f.size])).toEqual([
      [46, -1, 22, 0.8],
      [46, -1, 12, 0.8],
    ]);
    const high = spawnFish([net("a", true), net("p", false)], waterLine, sandLine, 380, sequence(0.999));
    expect(high[0].x).toBeCloseTo(46 + 0.999 * 288, 10);
    expect(high[0].dir).toBe(1);
    expect(high[0].speed).toBeCloseTo(22 + 0.999 * 16, 10);
    expect(high[1].speed).toBeCloseTo(12 + 0.999 * 10, 10);
    expect(high[1].size).toBeCloseTo(0.8 + 0.999 * 0.26, 10);
  });

  it("shuffles the lanes within a band", () => {
    const choice = [net("a", true), net("b", true), net("c", true)];
    // Fisher-Yates from the end: 0.99 keeps c, then 0 swaps a and b.
    const fish = spawnFish(choice, waterLine, sandLine, 380, sequence(0.99, 0, 0.5));
    expect(fish.map((f) => f.laneY)).toEqual([
      expect.closeTo(waterLine + 0.29 * depth, 10),
      expect.closeTo(waterLine + 0.12 * depth, 10),
      expect.closeTo(waterLine + 0.46 * depth, 10),
    ]);
  });
});

const fishAt = (x: number, y: number, secure: boolean, dir: -1 | 1 = 1, size = 1): Fish => ({
  network: net(secure ? "s" : "o", secure),
  x,
  y,
  laneY: y,
  dir,
  speed: 30,
  size,
});

describe("mouth and bite", () => {
  it.each([
    [1, 1, { x: 123, y: 100 }],
    [-1, 0.8, { x: 100 - 18.4, y: 100 }],
  ] as const)("a fish facing %s of size %s has its mouth at its front", (dir, size, mouth) => {
    const m = fishMouth(fishAt(100, 100, true, dir, size));
    expect(m.x).toBeCloseTo(mouth.x, 10);
    expect(m.y).toBe(mouth.y);
  });

  it.each([
    [{ x: 123, y: 112 }, true],
    [{ x: 135, y: 100 }, true],
    [{ x: 135.1, y: 100 }, false],
    [{ x: 132, y: 109 }, false],
  ])("a hook at %o is taken: %s", (hook, taken) => {
    expect(isHooked(fishAt(100, 100, true), hook)).toBe(taken);
  });
});

describe("stepFish", () => {
  const hook = { x: 200, y: 120 };
  const step = (over: Partial<Parameters<typeof stepFish>[1]> = {}) => ({
    hook,
    hookInWater: true,
    curious: false,
    dt: 0.1,
    width: 380,
    difficulty: difficultyTable,
    ...over,
  });

  // Lunge reach is 2.6 x 30 = 78 px to the side; the depth must be within 30 px.
  it.each([
    ["secured, 77 px aside, 29 px off", true, 123, 149, true, "lunge"],
    ["secured, 78 px aside", true, 122, 120, true, "swim"],
    ["secured, 30 px above or below", true, 150, 150, true, "swim"],
    ["secured, hook out of the water", true, 150, 120, false, "swim"],
    ["open, 89 px aside", false, 111, 125, true, "shy"],
    ["open, 90 px aside", false, 110, 125, true, "swim"],
    ["open, hook out of the water", false, 150, 125, false, "swim"],
  ] as const)("%s: %s", (_, secure, x, y, inWater, move) => {
    const fish = fishAt(x, y, secure, 1);
    expect(stepFish(fish, step({ hookInWater: inWater }))).toBe(move);
  });

  it("lunges straight at the point that puts its mouth on the hook at 130 px/s", () => {
    const fish = fishAt(150, 130, true, -1);
    stepFish(fish, step());
    expect(fish.dir).toBe(1);
    // Target (177, 120), 10 px up and 27 px along: 13 px moved along that line.
    const d = Math.hypot(27, 10);
    expect(fish.x).toBeCloseTo(150 + (27 / d) * 13, 10);
    expect(fish.y).toBeCloseTo(130 - (10 / d) * 13, 10);
    for (let i = 0; i < 5; i++) stepFish(fish, step());
    expect(isHooked(fish, hook)).toBe(true);
  });

  it("a curious fish comes at 120 px/s from anywhere, even with the hook out of the water", () => {
    const fish = fishAt(20, 230, false, -1);
    stepFish(fish, step({ curious: true, hookInWater: false }));
    expect(Math.hypot(fish.x - 20, fish.y - 230)).toBeCloseTo(12, 10);
    expect(fish.dir).toBe(1);
  });

  it("a shy fish turns away and drifts 26 px/s, easing back to its lane", () => {
    const fish = fishAt(230, 130, false, -1);
    fish.laneY = 140;
    stepFish(fish, step());
    expect(fish.dir).toBe(1);
    expect(fish.x).toBeCloseTo(232.6, 10);
    expect(fish.y).toBeCloseTo(130 + 10 * 0.15, 10);
  });

  it("swims at its speed and turns at the edges", () => {
    const fish = fishAt(100, 200, true, 1);
    stepFish(fish, step({ hookInWater: false }));
    expect(fish.x).toBeCloseTo(103, 10);
    const edge = fishAt(355, 200, true, 1);
    stepFish(edge, step({ hookInWater: false }));
    expect(edge.x).toBe(380 - 27);
    expect(edge.dir).toBe(-1);
    const left = fishAt(28, 200, true, -1);
    stepFish(left, step({ hookInWater: false }));
    expect([left.x, left.dir]).toEqual([27, 1]);
  });
});

describe("curiosity", () => {
  const a = fishAt(150, 200, false);
  const b = fishAt(260, 205, false);

  it("picks the nearest open fish within 30 px of the hook's depth, secured ones never", () => {
    const s = fishAt(200, 200, true);
    expect(nearestOpenFish([a, b, s], { x: 200, y: 200 }, 30)).toBe(a);
    expect(nearestOpenFish([a, b], { x: 240, y: 200 }, 30)).toBe(b);
    expect(nearestOpenFish([a, b, s], { x: 200, y: 170 }, 30)).toBe(null);
    expect(nearestOpenFish([a], { x: 0, y: 171 }, 30)).toBe(a);
  });

  it("adds up the waiting across candidates until one turns curious at 900 ms", () => {
    const curiosity = { fish: null as Fish | null, ms: 0 };
    updateCuriosity(curiosity, a, 500, 900);
    updateCuriosity(curiosity, b, 399, 900);
    expect(curiosity).toEqual({ fish: null, ms: 899 });
    updateCuriosity(curiosity, b, 1, 900);
    expect(curiosity.fish).toBe(b);
    // Another candidate changes nothing; losing every candidate resets.
    updateCuriosity(curiosity, a, 50, 900);
    expect(curiosity).toEqual({ fish: b, ms: 900 });
    updateCuriosity(curiosity, null, 16, 900);
    expect(curiosity).toEqual({ fish: null, ms: 0 });
  });
});

describe("castPose", () => {
  it.each([
    [0, { angle: 0, pull: 0, flex: 0, flight: null }],
    [85, { angle: 9 * 0.25, pull: 16, flex: 0, flight: null }],
    [170, { angle: 9, pull: 64, flex: 0, flight: null }],
    [285, { angle: 9 - 14 * 0.875, pull: 64 - 76 * 0.875, flex: Math.sin(Math.PI * 0.7), flight: 75 / 350 }],
    [400, { angle: -5, pull: -12, flex: 0, flight: 190 / 350 }],
    [
      560,
      {
        angle: -5 * Math.exp(-2) * Math.cos(1.5 * Math.PI),
        pull: -12 * Math.exp(-2) * Math.cos(1.5 * Math.PI),
        flex: 0,
        flight: 1,
      },
    ],
    [720, { angle: 0, pull: 0, flex: 0, flight: 1 }],
  ])("at %s ms", (t, want) => {
    const pose = castPose(t);
    expect(pose.angle).toBeCloseTo(want.angle, 9);
    expect(pose.pull).toBeCloseTo(want.pull, 9);
    expect(pose.flex).toBeCloseTo(want.flex, 9);
    if (want.flight === null) expect(pose.flight).toBeNull();
    else expect(pose.flight).toBeCloseTo(want.flight, 9);
  });

  it("flies the hook from its release point to the landing point over an arc", () => {
    const scene = sceneGeometry(380, 268);
    const release = rodTip(castPose(210), scene);
    const start = castHook(castPose(210), scene);
    expect(start.x).toBeCloseTo(release.x + 8, 9);
    expect(start.y).toBeCloseTo(release.y + 18, 9);
    const middle = castHook({ ...castPose(385), flight: 0.5 }, scene);
    expect(middle.x).toBeCloseTo(release.x + 8 + (220 - release.x - 8) / 2, 9);
    expect(middle.y).toBeCloseTo(release.y + 18 + (54 - release.y - 18) / 2 - 44, 9);
    const end = castHook({ ...castPose(559), flight: 1 }, scene);
    expect(end.x).toBeCloseTo(220, 9);
    expect(end.y).toBeCloseTo(54, 9);
  });

  it("puts the rest tip at the hook column and swings it about the pivot", () => {
    const scene = sceneGeometry(380, 268);
    expect(rodTip(castPose(0), scene)).toEqual({ x: 220, y: 16 });
    const tip = rodTip({ angle: 90, pull: 5, flex: 1, flight: null }, scene);
    // (220, 6) about (388, 36) by 90 degrees clockwise on screen, then 5 px right.
    expect(tip.x).toBeCloseTo(388 + 30 + 5, 9);
    expect(tip.y).toBeCloseTo(36 - 168, 9);
  });
});

describe("names and signal ticks", () => {
  it.each([
    ["Home", "Home"],
    ["Sixteen_chars_ok", "Sixteen_chars_ok"],
    ["Seventeen_chars__", "Seventeen_chars…"],
    ["Pretty Fly for a WiFi", "Pretty Fly for …"],
  ])("%s is drawn as %s", (ssid, shown) => {
    expect(truncateName(ssid)).toBe(shown);
  });

  it.each([
    [3, false, [260, 460, 660]],
    [4, true, [0, 0, 0, 0]],
    [0, false, []],
  ])("%s bars, reduced motion %s, tick at %o", (bars, reduced, want) => {
    expect(signalTickDelays(bars, reduced)).toEqual(want);
  });
});
