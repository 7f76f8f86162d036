import { describe, expect, it } from "vitest";
import { Runaway, type RunawayOptions } from "./runaway";

const frameDt = 1 / 60;

function make(over: Partial<RunawayOptions> = {}) {
  return new Runaway({ width: 380, height: 268, fleeBase: 80, reducedMotion: false, random: () => 0.9, ...over });
}

// Runs frames of 1/60 s from a start time; returns the time reached (ms).
function run(runaway: Runaway, frames: number, fromMs = 0): number {
  let now = fromMs;
  for (let i = 0; i < frames; i++) {
    now += frameDt * 1000;
    runaway.frame(frameDt, now);
  }
  return now;
}

describe("Runaway", () => {
  it("stays at the centre until the pointer has moved over the page", () => {
    const runaway = make();
    run(runaway, 120);
    expect(runaway.dodges).toBe(0);
    expect(runaway.placement()).toEqual({ x: 126, y: 108, tilt: 0 });
  });

  it.each([
    // Pointer distance from the button's left edge, dodges so far, flees?
    [79, 0, true],
    [81, 0, false],
    [38, 20, true],
    [43, 20, false],
  ])("a pointer %s px off after %s dodges makes it flee: %s", (gap, dodges, flees) => {
    const runaway = make();
    runaway.dodges = dodges;
    runaway.pointerMoved(126 - gap, 134, 0);
    runaway.frame(frameDt, 16);
    expect(runaway.dodges).toBe(dodges + (flees ? 1 : 0));
    const target = { x: runaway.spring.x.target, y: runaway.spring.y.target };
    if (flees) expect(target).not.toEqual({ x: 126, y: 108 });
    else expect(target).toEqual({ x: 126, y: 108 });
  });

  it("ignores the pointer for 0.12 s after each dodge", () => {
    const runaway = make({ reducedMotion: true });
    const chase = (now: number) => {
      const { x, y } = runaway.placement();
      runaway.pointerMoved(x + 64, y + 26, now);
    };
    // Frames of 1/64 s: seven of them (0.109 s) still cool down, the eighth not.
    const dt = 1 / 64;
    chase(0);
    runaway.frame(dt, 16);
    expect(runaway.dodges).toBe(1);
    for (let i = 1; i <= 7; i++) {
      chase(16 + i);
      runaway.frame(dt, 16 + i * 16);
    }
    expect(runaway.dodges).toBe(1);
    chase(30);
    runaway.frame(dt, 16 + 8 * 16);
    expect(runaway.dodges).toBe(2);
  });

  it("keeps the drawn button 10 px inside the stage while its spring overshoots", () => {
    const runaway = make();
    let overshot = false;
    let now = 0;
    // The pointer keeps landing on the button, from wherever it stands.
    for (let round = 0; round < 30; round++) {
      const { x, y } = runaway.placement();
      runaway.pointerMoved(x + 64 + (round % 2 ? 30 : -30), y + 26, now);
      for (let i = 0; i < 20; i++) {
        now += 16;
        runaway.frame(0.016, now);
        const raw = { x: runaway.spring.x.value, y: runaway.spring.y.value };
        if (raw.x < 10 || raw.x > 242 || raw.y < 10 || raw.y > 206) overshot = true;
        const drawn = runaway.placement();
        expect(drawn.x).toBeGreaterThanOrEqual(10);
        expect(drawn.x).toBeLessThanOrEqual(242);
        expect(drawn.y).toBeGreaterThanOrEqual(10);
        expect(drawn.y).toBeLessThanOrEqual(206);
        expect(Math.abs(drawn.tilt)).toBeLessThanOrEqual(7);
      }
    }
    expect(runaway.dodges).toBeGreaterThan(10);
    expect(overshot).toBe(true);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("with reduced motion %s it is on its new spot after %s frames", (reducedMotion, frames) => {
    const runaway = make({ reducedMotion });
    runaway.pointerMoved(100, 120, 0);
    runaway.frame(frameDt, 16);
    const target = { x: runaway.spring.x.target, y: runaway.spring.y.target };
    const at = () => ({ x: runaway.spring.x.value, y: runaway.spring.y.value });
    if (frames === 1) expect(at()).toEqual(target);
    else expect(at()).not.toEqual(target);
  });

  it("shows a taunt for 900 ms, and a new one restarts the time", () => {
    // 0.1 draws every chance below 0.4: each dodge taunts.
    const runaway = make({ random: () => 0.1, reducedMotion: true });
    runaway.pointerMoved(126, 134, 0);
    runaway.frame(frameDt, 1000);
    expect(runaway.taunt).toBe("nice try");
    runaway.pointerMoved(-999, -999, 10);
    run(runaway, 53, 1000);
    expect(runaway.taunt).toBe("nice try");
    runaway.frame(frameDt, 1899);
    expect(runaway.taunt).toBe("nice try");
    // A second dodge at 1899 ms keeps a taunt on show until 2799 ms.
    const { x, y } = runaway.placement();
    runaway.pointerMoved(x, y, 20);
    runaway.frame(frameDt, 1899);
    expect(runaway.dodges).toBe(2);
    runaway.pointerMoved(-999, -999, 30);
    runaway.frame(frameDt, 2798);
    expect(runaway.taunt).toBe("nice try");
    runaway.frame(frameDt, 2799);
    expect(runaway.taunt).toBeNull();
  });

  it("taunts with no line when the chance says no", () => {
    const runaway = make({ random: () => 0.4 });
    runaway.pointerMoved(126, 134, 0);
    runaway.frame(frameDt, 16);
    expect(runaway.dodges).toBe(1);
    expect(runaway.taunt).toBeNull();
  });

  it.each([
    [4, "nice try"],
    [5, "still no"],
    [10, "you can't"],
    [15, "esc works, you know"],
    [22, "esc works, you know"],
  ])("the dodge that makes %s taunts from its tier: %s", (dodge, line) => {
    const runaway = make({ random: () => 0 });
    runaway.dodges = dodge - 1;
    runaway.pointerMoved(126, 134, 0);
    runaway.frame(frameDt, 16);
    expect(runaway.dodges).toBe(dodge);
    expect(runaway.taunt).toBe(line);
  });
});
