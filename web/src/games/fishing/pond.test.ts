import { describe, expect, it } from "vitest";
import { difficultyTable } from "../difficulty";
import { wifiNetwork as net } from "../../../test/wifiNetworks";
import { type Fish, sceneGeometry } from "./fishingMath";
import { Pond, type PondEvent } from "./pond";

const scene = sceneGeometry(380, 268);

function pond(reducedMotion: boolean, fish: Partial<Fish>[] = [], random = () => 0.5) {
  const p = new Pond(scene, difficultyTable, reducedMotion, random);
  p.stock([]);
  p.fish = fish.map((f, i) => ({
    network: net(`n${i}`, true),
    x: 40,
    y: 200,
    laneY: f.y ?? 200,
    dir: 1,
    speed: 0,
    size: 1,
    ...f,
  }));
  return p;
}

// Runs frames of `ms` each from `start`, gathering the events.
function run(p: Pond, frames: number, start = 0, ms = 16) {
  const events: PondEvent[] = [];
  let now = start;
  for (let i = 0; i < frames; i++) {
    now += ms;
    events.push(...p.frame(now, ms / 1000));
  }
  return { events, now };
}

const sounds = (events: PondEvent[]) =>
  events.flatMap((e) => (e.kind === "sound" ? [[e.name, e.options] as const] : []));

describe("the hook", () => {
  it("sinks at 130 px/s while held, to 12 px above the sand, and rises at 260 px/s to 42", () => {
    const p = pond(true);
    p.press(0);
    run(p, 10, 0, 10);
    expect(p.hook.y).toBeCloseTo(42 + 13, 9);
    run(p, 200, 100, 10);
    expect(p.hook.y).toBe(268 - 34);
    p.release();
    run(p, 10, 2100, 10);
    expect(p.hook.y).toBeCloseTo(234 - 26, 9);
    run(p, 100, 2200, 10);
    expect(p.hook.y).toBe(42);
  });

  it("caps a stalled frame at 50 ms", () => {
    const p = pond(true);
    p.press(0);
    p.frame(1000, 0.05);
    expect(p.hook.y).toBeCloseTo(42 + 6.5, 9);
  });
});

describe("the cast", () => {
  it("throws on the first press: whoosh at the flight, pop on landing at the landing point", () => {
    const p = pond(false);
    p.press(0);
    const first = run(p, 13, 0, 16); // to 208 ms
    expect(sounds(first.events)).toEqual([]);
    const flight = run(p, 1, first.now, 16); // 224 ms
    expect(sounds(flight.events)).toEqual([["whoosh", { gain: 0.5 }]]);
    expect(p.hook.y).toBeLessThan(54);
    const landing = run(p, 21, flight.now, 16); // to 560 ms
    expect(sounds(landing.events)).toEqual([["pop", { gain: 0.55, rate: 0.8 }]]);
    expect(p.splashStart).toBe(560);
    expect(p.castStart).toBe(0);
  });

  it("only lowers the line on a press while the hook is below 42.5 or the cast has not ended", () => {
    const p = pond(false);
    p.press(0);
    run(p, 40, 0, 16); // cast landed at 560, running until 720
    expect(p.castStart).toBe(0);
    p.release();
    p.press(650);
    expect(p.castStart).toBe(0);
    p.release();
    run(p, 10, 640, 16); // past 720: cast over, hook back up at 42
    expect(p.castStart).toBeNull();
    expect(p.hook.y).toBe(42);
    expect(p.castArmed).toBe(true);
    expect(p.splashStart).toBeNull();
    p.press(1000);
    expect(p.castStart).toBe(1000);
    // Now keep the hook down after the landing: no new cast on the next press.
    run(p, 60, 1000, 16);
    p.release();
    run(p, 1, 1960, 16);
    expect(p.hook.y).toBeGreaterThan(42.5);
    p.press(1990);
    expect(p.castStart).toBeNull();
    expect(p.holding).toBe(true);
  });

  it("re-arms and ends the splash only once the cast is over and the hook is back up", () => {
    const p = pond(false);
    p.press(0);
    run(p, 35, 0, 16); // landed at 560
    p.release();
    run(p, 8, 560, 16); // 688 ms: the hook is back at 42, the rod still wobbles
    expect(p.hook.y).toBe(42);
    expect([p.castArmed, p.splashStart]).toEqual([false, 560]);
    run(p, 3, 688, 16); // 736 ms
    expect([p.castStart, p.castArmed, p.splashStart]).toEqual([null, true, null]);
  });

  it("never casts with reduced motion", () => {
    const p = pond(true);
    p.press(0);
    const { events } = run(p, 50);
    expect(p.castStart).toBeNull();
    expect(sounds(events)).toEqual([]);
  });

  it("ignores presses outside fishing", () => {
    const p = pond(false);
    p.phase = "asking";
    p.press(0);
    expect([p.holding, p.castStart]).toEqual([false, null]);
  });
});

describe("the bite", () => {
  it("with reduced motion, lowering the hook to a secured fish's depth catches it at once", () => {
    const p = pond(true, [{ y: 120, x: 60 }]);
    p.press(0);
    let events: PondEvent[] = [];
    let frames = 0;
    while (p.phase === "fishing" && frames < 200) {
      events = run(p, 1, frames * 16).events;
      frames++;
    }
    expect(p.phase).toBe("landing");
    // The first frame within 30 px of its depth: 42 + 130 x 0.016 x n > 90.
    expect(frames).toBe(Math.floor(48 / 2.08) + 1);
    expect(p.caught).toBe(p.fish[0]);
    expect(p.holding).toBe(false);
    expect(sounds(events)).toEqual([["thud", { gain: 0.6, rate: 1.4 }]]);
    expect(events).toContainEqual({ kind: "caught", fish: p.fish[0] });
  });

  it("lifts the catch at 190 px/s to 22 and then asks", () => {
    const p = pond(true, [{ y: 120 }]);
    p.press(0);
    run(p, 30);
    expect(p.phase).toBe("landing");
    const from = p.hook.y;
    run(p, 1, 1000, 100 / 19);
    expect(p.hook.y).toBeCloseTo(from - 1, 9);
    const { events } = run(p, 100, 2000);
    expect(p.phase).toBe("asking");
    expect(p.hook.y).toBe(22);
    expect(events.filter((e) => e.kind === "lifted")).toHaveLength(1);
  });

  it("an open fish shies from the hook until it has waited 900 ms near, then comes and bites", () => {
    const p = pond(false, [{ network: net("open", false), x: 150, y: 130, laneY: 130, dir: 1, speed: 10 }]);
    p.castArmed = false;
    p.hook.y = 125;
    p.press(0);
    p.release();
    // Hold the hook at 125 px: the fish is within 30 px of that depth.
    const hold = () => {
      p.hook.y = 125;
    };
    let now = 0;
    for (; now < 880; now += 16) {
      p.frame(now, 0.016);
      hold();
    }
    expect(p.curiosity.fish).toBeNull();
    expect(p.fish[0].dir).toBe(-1);
    expect(p.fish[0].x).toBeLessThan(150);
    let frames = 0;
    while (p.phase === "fishing" && frames < 300) {
      p.frame(now, 0.016);
      if (p.phase === "fishing") hold();
      now += 16;
      frames++;
    }
    expect(p.phase).toBe("landing");
    expect(p.caught!.network.ssid).toBe("open");
  });

  it("takes the later of two fish hooked in the same frame", () => {
    const p = pond(true, [{ y: 100 }, { y: 101 }]);
    p.hook.y = 100;
    p.frame(16, 0.016);
    expect(p.caught).toBe(p.fish[1]);
  });

  it("refishing puts the catch back in its lane and resumes fishing", () => {
    const p = pond(true, [{ y: 120, laneY: 150 }], () => 0.75);
    p.press(0);
    run(p, 30);
    const fish = p.caught!;
    p.refish();
    expect(p.phase).toBe("fishing");
    expect(p.caught).toBeNull();
    expect([fish.x, fish.y, fish.dir]).toEqual([50 + 0.75 * 280, 150, 1]);
  });
});

describe("stocking", () => {
  it("starts each fish at the margin it swims in from, unless motion is reduced", () => {
    const moving = new Pond(scene, difficultyTable, false, () => 0.9);
    moving.stock([net("a", true), net("b", false)]);
    for (const fish of moving.fish) {
      expect(fish.dir).toBe(1);
      expect(fish.x).toBeCloseTo(23 * fish.size + 4, 9);
    }
    const still = new Pond(scene, difficultyTable, true, () => 0.9);
    still.stock([net("a", true)]);
    expect(still.fish[0].x).toBeCloseTo(46 + 0.9 * 288, 9);
    expect(still.phase).toBe("fishing");
  });
});
