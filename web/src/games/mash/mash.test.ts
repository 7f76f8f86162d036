import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { MashRun, tapGain, type MashView } from "./mash";

describe("tapGain", () => {
  it.each([
    [0, 9],
    [90, 9],
    [175, 7.5],
    [260, 6],
    [5000, 6],
  ])("a tap %s ms after the previous adds %s", (interval, gain) => {
    expect(tapGain(6, interval)).toBeCloseTo(gain, 9);
  });
});

function recordingView() {
  const shown: string[] = [];
  const draining: boolean[] = [];
  let rings = 0;
  const view: MashView = {
    value: (text) => void shown.push(text),
    draining: (on) => void draining.push(on),
    ring: () => void rings++,
    scale: () => {},
  };
  return { view, shown, draining, rings: () => rings };
}

// Frames every 1/60 s from `from` to `to` ms.
function framesThrough(run: MashRun, from: number, to: number) {
  for (let t = from; t <= to; t += 1000 / 60) run.frame(t, 1 / 60, null);
}

describe("MashRun", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("adds the quick-tap bonus to all but the first of ten taps 80 ms apart, up to 100", () => {
    const { ctx } = levelContext({ initial: 50 });
    const { view, shown } = recordingView();
    const run = new MashRun(ctx, view);
    const values: number[] = [];
    for (let i = 0; i < 10; i++) {
      const at = 10_000 + i * 80;
      run.press(at, at);
      run.release(at + 20);
      run.frame(at + 20, 0.02, null);
      values.push(Number(shown.at(-1)));
    }
    expect(values.slice(0, 5)).toEqual([56, 65, 74, 83, 92]);
    expect(values.at(-1)).toBe(100);
  });

  it("drains 12 a second once a press is held past 240 ms, ticking every 4 levels", () => {
    const { ctx, played } = levelContext({ initial: 94 });
    const { view, shown, draining } = recordingView();
    const run = new MashRun(ctx, view);
    run.press(5000, 5000);
    run.frame(5000, 0, null);
    expect(shown.at(-1)).toBe("100");
    framesThrough(run, 5000, 5240);
    expect(draining).toEqual([]);
    framesThrough(run, 5240 + 1000 / 60, 6240);
    expect(draining).toEqual([true]);
    expect(shown.at(-1)).toBe("88");
    expect(played.filter(([n]) => n === "valve")).toEqual([["valve", { gain: 0.7 }]]);
    // From 100 down to about 88: the buckets 24, 23 and 22 are entered.
    expect(played.filter(([n]) => n === "tick")).toHaveLength(3);
    run.release(6250);
    expect(draining.at(-1)).toBe(false);
  });

  it("counts a 200 ms press as one tap, without draining", () => {
    const { ctx, played } = levelContext({ initial: 40 });
    const { view, shown, draining, rings } = recordingView();
    const run = new MashRun(ctx, view);
    run.press(3000, 3000);
    framesThrough(run, 3000, 3200);
    run.release(3200);
    framesThrough(run, 3200, 3400);
    expect(shown.at(-1)).toBe("46");
    expect(draining.every((d) => !d)).toBe(true);
    expect(played.map(([n]) => n)).toEqual(["detent"]);
    expect(played[0][1]).toEqual({ gain: 0.8, rate: 0.8 + 0.46 * 0.6 });
    expect(rings()).toBe(1);
  });

  it("locks 700 ms after the release and commits the unrounded value 160 ms later", () => {
    const { ctx, played } = levelContext({ initial: 20.4 });
    const run = new MashRun(ctx, recordingView().view);
    framesThrough(run, 0, 2000);
    expect(run.locked).toBe(false);
    run.press(2000, 2000);
    run.release(2100);
    framesThrough(run, 2100, 2790);
    expect(run.locked).toBe(false);
    run.frame(2800, 0.01, null);
    expect(run.locked).toBe(true);
    expect(played.at(-1)).toEqual(["lock", undefined]);
    expect(run.press(2900, 2900)).toBe(false);
    vi.advanceTimersByTime(159);
    expect(ctx.commit).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(26.4);
  });

  it("adds no ring and no bounce under reduced motion", () => {
    const { ctx } = levelContext({ reducedMotion: true });
    const scales: (number | null)[] = [];
    const { view, rings } = recordingView();
    const run = new MashRun(ctx, { ...view, scale: (s) => void scales.push(s) });
    run.press(1000, 1000);
    run.frame(1016, 0.016, null);
    expect(rings()).toBe(0);
    expect(scales).toEqual([null]);
  });
});
