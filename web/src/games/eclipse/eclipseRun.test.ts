import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { lightLeft } from "./eclipseMath";
import { EclipseRun } from "./eclipseRun";

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

const frameDt = 1 / 60;

// A run on the panel's stage with its own clock, in ms.
function start(options: { reducedMotion?: boolean; bounds?: { width: number; height: number } } = {}) {
  const recorded = levelContext({ setting: "brightness", bounds: { width: 348, height: 268 }, ...options });
  const shown: number[] = [];
  const lights: number[] = [];
  const placed: { x: number; y: number }[] = [];
  const run = new EclipseRun(recorded.ctx, {
    placeMoon: (centre) => placed.push(centre),
    showValue: (value, light) => {
      shown.push(value);
      lights.push(light);
    },
  });
  let now = 0;
  const bar = document.createElement("div");
  const clock = {
    get now() {
      return now;
    },
    // Frames of 1/60 s for the given time; timers move with them.
    frames(ms: number) {
      const end = now + ms;
      while (now < end - 1e-9) {
        now += frameDt * 1000;
        vi.advanceTimersByTime(frameDt * 1000);
        run.frame(now, frameDt, bar);
      }
    },
  };
  return { run, clock, bar, shown, lights, placed, ...recorded };
}

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);

describe("EclipseRun", () => {
  it("sets the sun and the moon from the stage size", () => {
    const { run } = start();
    expect(run.sun).toEqual({ x: 174, y: 142 });
    expect(run.moon).toEqual({ x: 69, y: 132 });
    expect(run.value).toBe(100);
  });

  it("lets a moon left alone drift out of view and into the top-left corner", () => {
    const { run, clock, ctx, shown } = start();
    clock.frames(8200);
    expect(run.moon.x).toBeGreaterThan(-47);
    clock.frames(200);
    expect(run.moon.x).toBe(-47);
    // Within reach of the stage's corner until about 44 s, then out of reach.
    clock.frames(43_400 - clock.now);
    expect(distance(run.moon, { x: 0, y: 0 })).toBeLessThan(57);
    clock.frames(1_000);
    expect(distance(run.moon, { x: 0, y: 0 })).toBeGreaterThan(57);
    expect(run.press({ x: 0, y: 0 }, clock.now)).toBe(false);
    clock.frames(40_000);
    expect(run.moon).toEqual({ x: -47, y: -47 });
    expect(ctx.preview).not.toHaveBeenCalled();
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(shown).toEqual([]);
  });

  it.each([
    [57, true],
    [57.01, false],
  ])("a press %f px from the moon's centre grabs it: %s", (away, grabs) => {
    const { run, clock } = start();
    expect(run.press({ x: run.moon.x, y: run.moon.y + away }, clock.now)).toBe(grabs);
  });

  it("does nothing for a press beside the moon", () => {
    const { run, clock, ctx, played } = start();
    run.press({ x: run.sun.x, y: run.sun.y }, clock.now);
    run.move({ x: run.sun.x + 5, y: run.sun.y }, clock.now);
    run.release(clock.now);
    clock.frames(3000);
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(played).toEqual([]);
  });

  it("commits 100 900 ms after a grab that never covered the sun, 160 ms after locking", () => {
    const { run, clock, ctx, played, bar } = start();
    clock.frames(100);
    run.press(run.moon, clock.now);
    clock.frames(200);
    run.release(clock.now);
    const releasedAt = clock.now;
    clock.frames(450);
    expect(Number(bar.style.transform.match(/scaleX\((.*)\)/)![1])).toBeCloseTo(0.5, 1);
    while (!played.length) clock.frames(frameDt * 1000);
    expect(clock.now - releasedAt).toBeGreaterThanOrEqual(900);
    expect(clock.now - releasedAt).toBeLessThan(900 + 17);
    expect(played).toEqual([["lock", undefined]]);
    expect(bar.style.transform).toBe("scaleX(0)");
    expect(run.done).toBe(true);
    const lockedAt = clock.now;
    clock.frames(150);
    expect(ctx.commit).not.toHaveBeenCalled();
    clock.frames(20);
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(100);
    expect(clock.now - lockedAt).toBeGreaterThanOrEqual(160);
    expect(ctx.preview).not.toHaveBeenCalled();
  });

  it.each([
    [false, "rises as the drift pushes the held moon off"],
    [true, "stays put under reduced motion"],
  ])("over the sun, the value of a moon held still (reduced motion %s) %s", (reducedMotion) => {
    const { run, clock } = start({ reducedMotion });
    const grab = { ...run.moon };
    run.press(grab, clock.now);
    // Put the moon's centre 30 px right of the sun's and hold it there.
    const hold = { x: run.sun.x + 30, y: run.sun.y };
    run.move(hold, clock.now);
    clock.frames(frameDt * 1000);
    const first = run.value;
    expect(first).toBeCloseTo(lightLeft(30), reducedMotion ? 9 : 0);
    clock.frames(2000);
    if (reducedMotion) {
      expect(run.value).toBe(first);
      expect(run.moon).toEqual(hold);
    } else {
      // 14 px/s for 2 s: the centres are 58 px apart.
      expect(distance(run.moon, run.sun)).toBeCloseTo(30 + 14 * (2 + frameDt), 0);
      expect(run.value).toBeCloseTo(lightLeft(distance(run.moon, run.sun)), 9);
      expect(run.value).toBeGreaterThan(first + 20);
    }
  });

  it("keeps the value at release while the released moon slides on, and commits it", () => {
    const { run, clock, ctx, shown, lights } = start();
    run.press(run.moon, clock.now);
    run.move({ x: run.sun.x - 20, y: run.sun.y + 10 }, clock.now);
    clock.frames(300);
    run.release(clock.now);
    const atRelease = run.value;
    const where = { ...run.moon };
    const shownAtRelease = shown.at(-1);
    clock.frames(500);
    // Sliding on at 14 px/s, without a jump.
    expect(distance(run.moon, where)).toBeCloseTo(7, 0);
    expect(run.value).toBe(atRelease);
    expect(shown.at(-1)).toBe(shownAtRelease);
    clock.frames(700);
    expect(ctx.commit).toHaveBeenCalledWith(Math.round(atRelease));
    expect(lights.at(-1)).toBeCloseTo(0.12 + (0.88 * Math.round(atRelease)) / 100, 9);
    // Once done, the moon rests and presses are refused.
    const rest = { ...run.moon };
    clock.frames(1000);
    expect(run.moon).toEqual(rest);
    expect(run.press(run.moon, clock.now)).toBe(false);
  });

  it("previews each new rounded value once, only after the first grab", () => {
    const { run, clock, ctx, shown } = start();
    clock.frames(500);
    run.press(run.moon, clock.now);
    // Sweep the moon over the sun and back out.
    for (let i = 0; i <= 60; i++) {
      const t = i / 60;
      run.move({ x: run.sun.x - 100 + 200 * t, y: run.sun.y }, clock.now);
      clock.frames(frameDt * 1000);
    }
    run.release(clock.now);
    clock.frames(1200);
    const previews = vi.mocked(ctx.preview).mock.calls.map(([v]) => v);
    expect(previews).toEqual(shown);
    expect(previews).toContain(0);
    for (let i = 1; i < previews.length; i++) expect(previews[i]).not.toBe(previews[i - 1]);
    expect(ctx.commit).toHaveBeenCalledWith(previews.at(-1));
  });

  it("keeps the moon within a moon's radius of the stage", () => {
    const { run, clock } = start({ reducedMotion: true });
    run.press(run.moon, clock.now);
    run.move({ x: -500, y: 900 }, clock.now);
    clock.frames(frameDt * 1000);
    expect(run.moon).toEqual({ x: -47, y: 268 + 47 });
  });
});
