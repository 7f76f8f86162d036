import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { coverageToValue } from "./fillMath";
import { FillRun, type FillSurface } from "./fillRun";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A run on a surface whose painted share the test sets, with frames fired
// by hand every 16 ms on the fake clock.
function makeRun() {
  const { ctx, played, levels } = levelContext();
  const drawn: string[] = [];
  let share = 0;
  let reads = 0;
  const surface: FillSurface = {
    dot: (p) => void drawn.push(`dot ${p.x},${p.y}`),
    stroke: (a, b) => void drawn.push(`stroke ${a.x},${a.y} ${b.x},${b.y}`),
    clear: () => void drawn.push("clear"),
    coverage: () => {
      reads += 1;
      return share;
    },
  };
  const shown: string[] = [];
  const game = new FillRun(ctx, surface, (text) => void shown.push(text));
  const bar = document.createElement("div");
  let now = 0;
  // Advances the clock frame by frame up to `until` ms.
  const framesUntil = (until: number) => {
    while (now + 16 <= until) {
      now += 16;
      vi.advanceTimersByTime(16);
      game.frame(now, bar);
    }
  };
  return {
    ctx,
    played,
    levels,
    drawn,
    shown,
    game,
    bar,
    framesUntil,
    setShare: (s: number) => void (share = s),
    reads: () => reads,
    now: () => now,
  };
}

describe("FillRun", () => {
  it("reads the coverage every fourth frame and previews only a higher value", () => {
    const t = makeRun();
    t.game.press({ x: 10, y: 10 }, 0);
    t.setShare(0.2);
    t.framesUntil(16 * 3);
    expect(t.reads()).toBe(0);
    t.framesUntil(16 * 4);
    expect(t.reads()).toBe(1);
    t.setShare(0.1);
    t.framesUntil(16 * 8);
    t.setShare(0.5);
    t.framesUntil(16 * 12);
    expect(t.reads()).toBe(3);
    expect(vi.mocked(t.ctx.preview).mock.calls).toEqual([[coverageToValue(0.2)], [coverageToValue(0.5)]]);
    // The readout starts at 0 and is rewritten only when the rounded value changes.
    expect(t.shown).toEqual(["0", "20", "53"]);
  });

  it("locks 800 ms after the release with the bar full, then commits the best value 160 ms later", () => {
    const t = makeRun();
    t.game.press({ x: 10, y: 10 }, 0);
    t.game.drag({ x: 40, y: 10 }, 16);
    t.setShare(0.6);
    t.framesUntil(96);
    t.game.release(96);
    t.framesUntil(96 + 784);
    expect(t.game.locked).toBe(false);
    expect(t.bar.style.transform).toBe(`scaleX(${784 / 800})`);
    const before = t.played.length;
    t.framesUntil(96 + 800);
    expect(t.game.locked).toBe(true);
    expect(t.bar.style.transform).toBe("scaleX(1)");
    expect(t.played.slice(before)).toEqual([["lock", undefined]]);
    expect(t.levels.at(-1)).toBe(0);
    // Locked: nothing more is painted, sampled or committed early.
    const reads = t.reads();
    expect(t.game.press({ x: 50, y: 50 }, 900)).toBe(false);
    t.setShare(1);
    t.framesUntil(96 + 800 + 144);
    expect(t.reads()).toBe(reads);
    expect(t.bar.style.transform).toBe("scaleX(1)");
    expect(t.ctx.commit).not.toHaveBeenCalled();
    t.framesUntil(96 + 800 + 160);
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
    expect(t.ctx.commit).toHaveBeenCalledWith(coverageToValue(0.6));
    expect(t.drawn).toEqual(["dot 10,10", "stroke 10,10 40,10"]);
  });

  it("counts a stroke that paints nothing as use, and commits 0", () => {
    const t = makeRun();
    t.game.press({ x: 1, y: 1 }, 0);
    t.game.release(32);
    t.framesUntil(32 + 800 + 160);
    expect(t.ctx.commit).toHaveBeenCalledWith(0);
    expect(t.ctx.preview).not.toHaveBeenCalled();
  });

  it("keeps the bar empty while the pointer is held", () => {
    const t = makeRun();
    t.game.press({ x: 1, y: 1 }, 0);
    t.framesUntil(2000);
    expect(t.bar.style.transform).toBe("scaleX(0)");
    expect(t.game.locked).toBe(false);
  });

  it("sounds the noise loop by the stroke speed while painting and silences it on release", () => {
    const t = makeRun();
    t.game.press({ x: 0, y: 0 }, 0);
    t.game.drag({ x: 11, y: 0 }, 8);
    t.framesUntil(16);
    // Half the full stroke speed, faded once: 0.14 + 0.5 x 0.5 x 0.86.
    expect(t.levels.at(-1)).toBeCloseTo(0.355, 12);
    t.game.drag({ x: 100, y: 0 }, 20);
    t.framesUntil(32);
    expect(t.levels.at(-1)).toBeCloseTo(0.14 + 0.5 * 0.86, 12);
    t.game.release(40);
    t.framesUntil(48);
    expect(t.levels.at(-1)).toBe(0);
  });

  it("starts over at 0 at once and later commits only what is painted afterwards", () => {
    const t = makeRun();
    t.game.press({ x: 1, y: 1 }, 0);
    t.setShare(0.8);
    t.framesUntil(64);
    t.game.release(64);
    t.framesUntil(600);
    t.game.startOver();
    expect(vi.mocked(t.ctx.preview).mock.calls.at(-1)).toEqual([0]);
    expect(t.played.at(-1)).toEqual(["detach", { gain: 0.5 }]);
    expect(t.drawn.at(-1)).toBe("clear");
    // Nothing painted since: the bar stands still.
    t.setShare(0);
    t.framesUntil(2000);
    expect(t.game.locked).toBe(false);
    expect(t.bar.style.transform).toBe("scaleX(0)");
    t.game.press({ x: 2, y: 2 }, 2000);
    t.setShare(0.3);
    t.game.release(2000);
    t.framesUntil(2000 + 800 + 160);
    expect(t.ctx.commit).toHaveBeenCalledWith(coverageToValue(0.3));
  });

  it("fades the noise loop and commits nothing once disposed", () => {
    const t = makeRun();
    t.game.press({ x: 1, y: 1 }, 0);
    t.game.release(16);
    t.framesUntil(16 + 800);
    expect(t.game.locked).toBe(true);
    t.game.dispose();
    expect(t.levels.at(-1)).toBe(0);
    vi.advanceTimersByTime(1000);
    expect(t.ctx.commit).not.toHaveBeenCalled();
  });
});
