import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { detectStroke, PumpRun, strokeGain } from "./pump";

describe("strokeGain", () => {
  it.each([
    [5000, 10],
    [1400, 10],
    [830, 12.75],
    [260, 15.5],
    [40, 15.5],
  ])("a stroke %s ms after the previous adds %s", (interval, gain) => {
    expect(strokeGain(10, interval)).toBeCloseTo(gain, 9);
  });
});

describe("detectStroke", () => {
  it.each([
    [0.78, true, { stroke: true, armed: false }],
    [0.95, true, { stroke: true, armed: false }],
    [0.77, true, { stroke: false, armed: true }],
    [0.9, false, { stroke: false, armed: false }],
    [0.27, false, { stroke: false, armed: false }],
    [0.26, false, { stroke: false, armed: true }],
    [0, false, { stroke: false, armed: true }],
  ])("at %s, armed %s: %o", (position, armed, result) => {
    expect(detectStroke(position, armed)).toEqual(result);
  });
});

const frameMs = 1000 / 60;

// A user on the handle: the run is framed every 1/60 s while the pointer
// follows the given positions (0 up .. 1 down), one per frame.
function pumpThrough(run: PumpRun, start: number, positions: number[]): number {
  let now = start;
  run.grab(0, now);
  for (const p of positions) {
    run.drag(p * 68);
    now += frameMs;
    run.frame(now, 1 / 60, null);
  }
  run.release(now);
  now += frameMs;
  run.frame(now, 1 / 60, null);
  return now;
}

// The handle goes down and comes back up over `frames` frames each way.
const fullStroke = (frames = 8) => [
  ...Array.from({ length: frames }, (_, i) => (i + 1) / frames),
  ...Array.from({ length: frames }, (_, i) => 1 - (i + 1) / frames),
];

describe("PumpRun", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("leaks from 60 to 10 in 5 s when nobody pumps, and commits nothing", () => {
    const { ctx } = levelContext({ initial: 60 });
    const run = new PumpRun(ctx);
    for (let i = 0; i <= 300; i++) run.frame(1000 + i * frameMs, i === 0 ? 0 : 1 / 60, null);
    expect(run.level).toBeCloseTo(10, 6);
    vi.advanceTimersByTime(5000);
    expect(run.locked).toBe(false);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("adds a stroke only for a full push from the top down, not for a wiggle in the middle", () => {
    const { ctx, played } = levelContext({ initial: 40, reducedMotion: true });
    const run = new PumpRun(ctx);
    // Wiggles between 0.3 and 0.7 never reach either mark.
    pumpThrough(run, 2000, [0.3, 0.5, 0.7, 0.5, 0.3, 0.5, 0.7, 0.5]);
    expect(played.filter(([n]) => n === "valve")).toEqual([]);
    expect(run.level).toBeLessThan(40);
    const before = run.level;
    pumpThrough(run, 2200, [0.5, 0.8, 0.5, 0.2, 0.5, 0.8]);
    // Two strokes: the second after re-arming at 0.2; the first earns no bonus.
    expect(played.filter(([n]) => n === "valve")).toHaveLength(2);
    expect(run.level - before).toBeGreaterThan(10 + 14);
    expect(run.level - before).toBeLessThan(10 + 15.5);
  });

  it("gives strokes 260 ms apart 15.5 each after a first stroke of 10", () => {
    const { ctx } = levelContext({ initial: 20, reducedMotion: true });
    const run = new PumpRun(ctx);
    // 6 frames down to the mark (100 ms), the stroke, then back up: one
    // stroke every 260 ms while the leak is subtracted along the way.
    const downAndUp = [0.3, 0.5, 0.7, 0.8, 0.9, 1, 0.8, 0.6, 0.4, 0.2, 0.1, 0, 0, 0, 0, 0.1];
    // The page has been open for a while: the first stroke earns no bonus.
    let now = 10_000;
    const gains: number[] = [];
    run.grab(0, now);
    let last = run.level;
    for (let stroke = 0; stroke < 4; stroke++) {
      for (const p of downAndUp) {
        run.drag(p * 68);
        now += 260 / downAndUp.length;
        run.frame(now, 260 / downAndUp.length / 1000, null);
      }
      gains.push(run.level - last + 10 * 0.26);
      last = run.level;
    }
    expect(gains[0]).toBeCloseTo(10, 6);
    for (const gain of gains.slice(1)) expect(gain).toBeCloseTo(15.5, 6);
  });

  it("bleeds 34 a second without leaking on top, with the noise loop on", () => {
    const { ctx, levels } = levelContext({ initial: 80 });
    const run = new PumpRun(ctx);
    run.frame(1000, 0, null);
    run.bleed(1000);
    for (let i = 1; i <= 60; i++) run.frame(1000 + i * frameMs, 1 / 60, null);
    expect(run.level).toBeCloseTo(80 - 34, 6);
    expect(levels.at(-1)).toBe(0.35);
    run.release(2000);
    run.frame(2000 + frameMs, 1 / 60, null);
    expect(levels.at(-1)).toBe(0);
  });

  it("locks 900 ms after the last use and commits the level it had then", () => {
    const { ctx, played, levels } = levelContext({ initial: 50, reducedMotion: true });
    const run = new PumpRun(ctx);
    const end = pumpThrough(run, 3000, fullStroke());
    let now = end;
    while (!run.locked) {
      now += frameMs;
      run.frame(now, 1 / 60, null);
    }
    expect(now - end).toBeGreaterThanOrEqual(900 - 1e-6);
    expect(now - end).toBeLessThan(900 + frameMs);
    const locked = run.level;
    expect(levels.at(-1)).toBe(0);
    expect(played.at(-1)![0]).toBe("lock");
    for (let i = 0; i < 20; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.level).toBe(locked);
    vi.advanceTimersByTime(160);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(locked);
  });

  it.each([
    [0, 26],
    [50, 59],
    [100, 92],
  ])("draws a balloon for %s that is %s px across", (initial, size) => {
    const { ctx } = levelContext({ initial, reducedMotion: true });
    const run = new PumpRun(ctx);
    expect(run.frame(0, 0, null).balloon).toBeCloseTo(size, 6);
  });

  it("moves the handle down by its position and shortens the rod to match", () => {
    const { ctx } = levelContext({ reducedMotion: true });
    const run = new PumpRun(ctx);
    run.grab(0, 0);
    run.drag(34);
    expect(run.frame(10, 0.01, null)).toMatchObject({ handleOffset: 34, rodTop: 46, rodHeight: 116 });
    run.drag(200);
    expect(run.frame(20, 0.01, null)).toMatchObject({ handleOffset: 68, rodTop: 80, rodHeight: 82 });
  });
});
