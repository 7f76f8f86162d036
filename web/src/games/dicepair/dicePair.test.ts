import { describe, expect, it, vi } from "vitest";
import { levelContext, manualFrames } from "../../../test/gameContexts";
import { DicePairRoll, diceValue, pipLayouts, rollDie, tumbleDelay, type DicePairState } from "./dicePair";

// Every value two dice can give: both digits 1 to 6.
const possible = new Set<number>();
for (let a = 1; a <= 6; a++) for (let b = 1; b <= 6; b++) possible.add(10 * a + b);

describe("rollDie and diceValue", () => {
  it.each([
    [0, 1],
    [0.1666, 1],
    [0.1667, 2],
    [0.5, 4],
    [0.8334, 6],
    [0.99999, 6],
  ])("random %s rolls %s", (r, face) => {
    expect(rollDie(() => r)).toBe(face);
  });

  it("gives only the 36 numbers 11..66 whose digits are both 1 to 6", () => {
    const seen = new Set<number>();
    for (let i = 0; i < 36; i++) {
      const first = rollDie(() => Math.floor(i / 6) / 6 + 0.01);
      const second = rollDie(() => (i % 6) / 6 + 0.01);
      seen.add(diceValue(first, second));
    }
    expect(seen).toEqual(possible);
    expect(Math.min(...seen)).toBe(11);
    expect(Math.max(...seen)).toBe(66);
    for (const v of [10, 17, 20, 27, 60, 67, 70]) expect(seen.has(v)).toBe(false);
  });
});

describe("tumbleDelay", () => {
  it.each([
    [0, 50],
    [0.5, 50 + 0.125 * 280],
    [1, 330],
    [-2, 50],
    [4, 330],
  ])("progress %s waits %s ms", (p, ms) => {
    expect(tumbleDelay(p)).toBeCloseTo(ms, 10);
  });
});

describe("pipLayouts", () => {
  it("draws each face with as many pips as it counts, inside the 3 x 3 grid", () => {
    for (const face of [1, 2, 3, 4, 5, 6] as const) {
      const cells = pipLayouts[face];
      expect(cells).toHaveLength(face);
      expect(new Set(cells.map((c) => c.join())).size).toBe(face);
      expect(cells.flat().every((v) => v >= 0 && v <= 2)).toBe(true);
    }
    expect(pipLayouts[6]).toEqual([
      [0, 0],
      [2, 0],
      [0, 1],
      [2, 1],
      [0, 2],
      [2, 2],
    ]);
  });
});

// A roll driven by hand, frame by frame every 16 ms, with a random source
// that walks through its list.
function makeRoll(options: { reducedMotion?: boolean; randoms?: number[] } = {}) {
  let i = 0;
  const randoms = options.randoms ?? [0.05, 0.25, 0.45, 0.65, 0.85, 0.95];
  const { ctx, played } = levelContext({
    reducedMotion: options.reducedMotion ?? false,
    random: () => randoms[i++ % randoms.length],
  });
  const states: DicePairState[] = [];
  const roll = new DicePairRoll(ctx, (s) => void states.push(s));
  const frames = manualFrames((now) => roll.frame(now), 1000);
  return { ctx, played, states, roll, framesUntil: frames.until, at: frames.now };
}

describe("DicePairRoll", () => {
  it("tumbles for 1000 ms: the first die stops at 66 %, the second changes to the end, then the dice rest", () => {
    const t = makeRoll();
    t.roll.roll(1000);
    expect(t.roll.current.phase).toBe("rolling");
    expect(t.played[0]).toEqual(["thud", { gain: 0.5, rate: 1.2 }]);
    while (t.roll.current.phase === "rolling") {
      t.framesUntil(t.at() + 16);
      expect(t.at()).toBeLessThan(3000);
    }
    const doneAt = t.at() - 1000;
    expect(doneAt).toBeGreaterThanOrEqual(1000);
    expect(doneAt).toBeLessThan(1016);
    expect(t.played.at(-1)).toEqual(["detent", { gain: 0.6 }]);
    const ticks = t.played.filter(([n]) => n === "tick");
    expect(ticks[0]).toEqual(["tick", { gain: 0.25, rate: 1.4 }]);
    // The waits grow from 50 ms towards 330 ms.
    expect(ticks.length).toBeGreaterThan(5);
    expect(ticks.length).toBeLessThan(20);
    expect(possible.has(diceValue(...t.roll.current.faces))).toBe(true);
  });

  it("keeps the first die from 66 % of the tumble on while the second still changes", () => {
    // Every draw differs from the one before, so a kept face shows.
    const t = makeRoll({ randoms: [0.05, 0.25, 0.45, 0.65, 0.85] });
    t.roll.roll(1000);
    const seen: { progress: number; faces: [number, number] }[] = [];
    let count = t.states.length;
    while (t.roll.current.phase === "rolling") {
      t.framesUntil(t.at() + 16);
      for (const s of t.states.slice(count)) seen.push({ progress: (t.at() - 1000) / 1000, faces: s.faces });
      count = t.states.length;
    }
    const before = seen.filter((s) => s.progress < 0.66);
    const after = seen.filter((s) => s.progress >= 0.66);
    expect(after.length).toBeGreaterThan(1);
    expect(new Set(after.map((s) => s.faces[0])).size).toBe(1);
    expect(after[0].faces[0]).toBe(before.at(-1)!.faces[0]);
    expect(new Set(after.map((s) => s.faces[1])).size).toBeGreaterThan(1);
  });

  it("ignores rolls while rolling, takes 200 ms under reduced motion, and keeps only when ready", () => {
    const t = makeRoll({ reducedMotion: true });
    expect(t.roll.keep()).toBe(false);
    t.roll.roll(1000);
    t.roll.roll(1010);
    expect(t.roll.current.rolls).toBe(1);
    expect(t.roll.keep()).toBe(false);
    t.framesUntil(1192);
    expect(t.roll.current.phase).toBe("rolling");
    t.framesUntil(1208);
    expect(t.roll.current.phase).toBe("ready");
    expect(t.roll.keep()).toBe(true);
    expect(t.ctx.commit).toHaveBeenCalledWith(diceValue(...t.roll.current.faces));
    expect(possible.has(vi.mocked(t.ctx.commit).mock.calls[0][0])).toBe(true);
    // Kept once: no second commit and no new roll.
    expect(t.roll.keep()).toBe(false);
    t.roll.roll(1300);
    expect(t.roll.current.rolls).toBe(1);
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
  });

  it("rolls again from ready as often as wanted", () => {
    const t = makeRoll();
    for (let n = 1; n <= 7; n++) {
      t.roll.roll(t.at());
      t.framesUntil(t.at() + 1100);
      expect(t.roll.current).toMatchObject({ phase: "ready", rolls: n });
    }
  });
});
