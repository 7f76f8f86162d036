import { describe, expect, it } from "vitest";
import { levelContext, manualFrames } from "../../../test/gameContexts";
import { diceTickDelay, DiceRun, shakeEnergy, shakeTumbleMs, startingDice } from "./diceRun";

describe("the dice numbers", () => {
  it.each([
    [1000, 0, 700],
    [1000, 450, 1100],
    [1000, 900, 1500],
    [1000, 5000, 1500],
    [2000, 0, 1400],
  ])("a tumble of %s ms after %s px of shaking lasts %s ms", (tumble, distance, ms) => {
    expect(shakeTumbleMs(tumble, distance)).toBeCloseTo(ms, 10);
  });

  it.each([
    [0, 40],
    [0.5, 40 + 0.125 * 260],
    [1, 300],
    [-1, 40],
    [2, 300],
  ])("progress %s waits %s ms between ticks", (p, ms) => {
    expect(diceTickDelay(p)).toBeCloseTo(ms, 10);
  });

  it.each([
    [0, 10, 0.6],
    [0.5, 1, 0.41],
    [0.9, 30, 1],
  ])("energy %s after a move of %s px becomes %s", (energy, d, want) => {
    expect(shakeEnergy(energy, d)).toBeCloseTo(want, 10);
  });

  it.each([
    [100, [9, 9]],
    [42, [4, 2]],
    [7, [0, 7]],
    [0, [0, 0]],
  ])("an opening level of %s shows %j, both locked", (initial, digits) => {
    const start = startingDice(initial);
    expect(start.tiles.map((t) => t.digit)).toEqual(digits);
    expect(start.tiles.every((t) => t.locked)).toBe(true);
    expect(start.value).toBe(Math.min(initial, 99));
  });
});

// A run driven frame by frame every 16 ms with a random source cycling
// through its list.
function makeRun(options: { reducedMotion?: boolean; initial?: number; randoms?: number[] } = {}) {
  const randoms = options.randoms ?? [0.31, 0.77, 0.05, 0.52, 0.93, 0.18];
  let i = 0;
  const { ctx, played } = levelContext({
    reducedMotion: options.reducedMotion ?? false,
    initial: options.initial ?? 50,
    random: () => randoms[i++ % randoms.length],
  });
  const run = new DiceRun(ctx, () => {});
  const frames = manualFrames((now) => run.frame(now));
  const named = (name: string) => played.filter(([n]) => n === name);
  return { ctx, played, run, framesUntil: frames.until, named, now: frames.now };
}

describe("DiceRun", () => {
  it("cannot keep before the first roll; a still press rolls for 700 ms, locking the tens at 68 %", () => {
    const t = makeRun();
    expect(t.run.keep()).toBe(false);
    expect(t.run.shake()).toBe(true);
    expect(t.run.current.tiles.every((tile) => !tile.locked)).toBe(true);
    t.run.release(0);
    expect(t.run.current).toMatchObject({ phase: "rolling", rolls: 1 });
    expect(t.played).toEqual([["roll", { gain: 0.7 }]]);
    t.framesUntil(464);
    expect(t.run.current.tiles[0].locked).toBe(false);
    t.framesUntil(480);
    // 480 / 700 = 0.686: the tens lock with a soft thud.
    expect(t.run.current.tiles[0].locked).toBe(true);
    expect(t.named("thud")).toEqual([["thud", { gain: 0.45, rate: 1.2 }]]);
    const tens = t.run.current.tiles[0].digit;
    t.framesUntil(688);
    expect(t.run.current.tiles[0].digit).toBe(tens);
    expect(t.run.current.phase).toBe("rolling");
    t.framesUntil(704);
    expect(t.run.current.phase).toBe("ready");
    expect(t.named("thud").at(-1)).toEqual(["thud", { gain: 0.6 }]);
    expect(t.named("tick")[0]).toEqual(["tick", { gain: 0.2, rate: 1.3 }]);
    const { value, tiles } = t.run.current;
    expect(tiles.map((tile) => tile.digit)).toEqual([Math.floor(value / 10), value % 10]);
    expect(tiles.every((tile) => tile.locked && tile.dx === 0 && tile.dy === 0)).toBe(true);
    expect(t.run.keep()).toBe(true);
    expect(t.played.at(-1)).toEqual(["lock", undefined]);
    expect(t.ctx.commit).toHaveBeenCalledWith(value);
    expect(t.run.keep()).toBe(false);
    expect(t.run.shake()).toBe(false);
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
  });

  it("rolls for 1500 ms after 900 px of shaking and shakes the tiles by the energy", () => {
    const t = makeRun();
    t.run.shake();
    for (let i = 0; i < 30; i++) {
      t.run.move(30);
      t.framesUntil(t.now() + 16);
    }
    const { tiles } = t.run.current;
    expect(tiles.some((tile) => tile.dx !== 0 || tile.dy !== 0)).toBe(true);
    expect(tiles.every((tile) => Math.abs(tile.dx) <= 5 && Math.abs(tile.dy) <= 5)).toBe(true);
    const start = t.now();
    t.run.release(start);
    t.framesUntil(start + 1488);
    expect(t.run.current.phase).toBe("rolling");
    t.framesUntil(start + 1504);
    expect(t.run.current.phase).toBe("ready");
  });

  it("shuffles the digits every 55 ms while shaking", () => {
    const t = makeRun();
    t.run.shake();
    const shuffles: number[] = [];
    let before = t.run.current;
    for (let k = 0; k < 20; k++) {
      t.framesUntil(t.now() + 16);
      if (t.run.current !== before) shuffles.push(t.now());
      before = t.run.current;
    }
    // Frames every 16 ms: the first frame shuffles, then every fourth (64 ms >= 55).
    expect(shuffles).toEqual([16, 80, 144, 208, 272]);
  });

  it("under reduced motion ends the roll in the frame after release, both thuds in that frame, without offsets", () => {
    const t = makeRun({ reducedMotion: true });
    t.run.shake();
    t.run.move(200);
    t.framesUntil(16);
    expect(t.run.current.tiles.every((tile) => tile.dx === 0 && tile.dy === 0)).toBe(true);
    t.run.release(16);
    t.framesUntil(32);
    expect(t.run.current.phase).toBe("ready");
    expect(t.named("thud")).toEqual([
      ["thud", { gain: 0.45, rate: 1.2 }],
      ["thud", { gain: 0.6 }],
    ]);
  });

  it("ignores a press while rolling and starts a fresh shake from ready", () => {
    const t = makeRun();
    t.run.shake();
    t.run.release(0);
    expect(t.run.shake()).toBe(false);
    t.framesUntil(800);
    expect(t.run.current.phase).toBe("ready");
    expect(t.run.shake()).toBe(true);
    expect(t.run.current.phase).toBe("shaking");
    t.run.release(800);
    expect(t.run.current.rolls).toBe(2);
  });
});
