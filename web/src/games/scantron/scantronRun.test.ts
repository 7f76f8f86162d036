import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext, manualFrames } from "../../../test/gameContexts";
import { ScantronRun } from "./scantronRun";
import { canvasHeight, canvasWidth, cellIndex, Mark, sheetLayout } from "./sheet";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const layout = sheetLayout(canvasWidth(380), canvasHeight(268));
const { rowHeight: h, pitch: f } = layout;
// The middle of bubble `bubble` of row `row` (0..99).
const at = (row: number, bubble: number) => ({
  x: (row >= 50 ? 186 : 0) + 17 + bubble * f + 5,
  y: 21 + ((row % 50) + 0.5) * h,
});

// A run with a scripted random source and frames fired every 16 ms on the fake clock.
function makeRun(randoms: number[] = []) {
  const { ctx, played } = levelContext();
  const draws: number[] = [];
  const shown: string[] = [];
  let drawsSoFar = 0;
  const random = () => randoms.shift() ?? 0.5;
  const game = new ScantronRun({ ...ctx, random }, layout, {
    draw: () => void draws.push(++drawsSoFar),
    show: (t) => void shown.push(t),
  });
  const bar = document.createElement("div");
  const frames = manualFrames((now) => game.frame(now, bar));
  const ticks = () => played.filter(([name]) => name === "tick");
  return { ctx, played, draws, shown, game, bar, framesUntil: frames.until, ticks };
}

describe("ScantronRun", () => {
  it("marks the bubble under every point of a fast stroke down the rows", () => {
    const t = makeRun();
    t.game.press(at(0, 1), 0);
    t.game.drag(at(20, 1), 10);
    t.framesUntil(16);
    for (let row = 0; row <= 20; row++) expect(t.game.marks[cellIndex(row, 1)]).toBe(Mark.Dark);
    expect(t.game.marks[cellIndex(21, 1)]).toBe(Mark.Empty);
    expect(t.shown.at(-1)).toBe("21");
    expect(t.ticks()).toHaveLength(21);
    expect(t.ticks()[0]).toEqual(["tick", { gain: 0.22, rate: 1.5 }]);
  });

  it("leaves a light mark on a first pass when the chance says so, darkens it on the second and then stays silent", () => {
    // 0.1 < 0.12: light.
    const t = makeRun([0.1]);
    t.game.press(at(5, 0), 0);
    t.framesUntil(16);
    expect(t.game.marks[cellIndex(5, 0)]).toBe(Mark.Light);
    expect(t.shown.at(-1)).toBe("0");
    expect(t.ticks()).toHaveLength(0);
    t.game.drag(at(5, 2), 20);
    t.game.drag(at(5, 0), 30);
    t.framesUntil(32);
    expect(t.game.marks[cellIndex(5, 0)]).toBe(Mark.Dark);
    expect(t.shown.at(-1)).toBe("1");
    const ticks = t.ticks().length;
    const draws = t.draws.length;
    t.game.drag(at(5, 2), 40);
    t.framesUntil(48);
    expect(t.ticks()).toHaveLength(ticks);
    expect(t.draws).toHaveLength(draws);
  });

  it("marks each bubble once per pass: one stroke over ten rows with every draw light leaves ten light marks", () => {
    const t = makeRun(Array(40).fill(0.05));
    t.game.press(at(0, 1), 0);
    // Wiggling inside the first bubble is still the same pass.
    t.game.drag({ ...at(0, 1), x: at(0, 1).x + 2 }, 5);
    t.game.drag(at(9, 1), 10);
    t.framesUntil(16);
    for (let row = 0; row < 10; row++) expect(t.game.marks[cellIndex(row, 1)], `row ${row}`).toBe(Mark.Light);
    expect(t.shown.at(-1)).toBe("0");
    expect(t.ticks()).toHaveLength(0);
    // The way back is a second pass over the rows above; the stroke turned
    // inside row 9's bubble, so that is still its first pass.
    t.game.drag(at(0, 1), 20);
    t.framesUntil(32);
    expect(t.shown.at(-1)).toBe("9");
    expect(t.game.marks[cellIndex(9, 1)]).toBe(Mark.Light);
    expect(t.ticks()).toHaveLength(9);
  });

  it("takes the chance of a light mark from the difficulty table", () => {
    const draws = [0.05, 0.119, 0.12, 0.2, 0.29, 0.5];
    const t = makeRun([...draws]);
    // One press per bubble of row 3, A to E and then row 4's A.
    draws.forEach((_, i) => {
      t.game.press(at(3 + Math.floor(i / 5), i % 5), i * 10);
      t.game.release(i * 10 + 5);
    });
    const marks = draws.map((_, i) => t.game.marks[cellIndex(3 + Math.floor(i / 5), i % 5)]);
    expect(marks).toEqual([Mark.Light, Mark.Light, Mark.Dark, Mark.Dark, Mark.Dark, Mark.Dark]);
  });

  it("redraws only in a frame after a cell changed", () => {
    const t = makeRun();
    t.framesUntil(64);
    expect(t.draws).toHaveLength(1);
    t.game.press({ x: 1, y: 1 }, 64);
    t.framesUntil(128);
    expect(t.draws).toHaveLength(1);
    t.game.drag(at(3, 3), 130);
    t.game.drag(at(4, 3), 131);
    t.framesUntil(160);
    expect(t.draws).toHaveLength(2);
  });

  it("counts a press that hits nothing as use: locks 800 ms after release with the bar full, commits 160 ms later", () => {
    const t = makeRun();
    t.game.press({ x: 2, y: 2 }, 0);
    t.framesUntil(800);
    expect(t.bar.style.transform).toBe("scaleX(0)");
    t.game.release(800);
    t.framesUntil(800 + 784);
    expect(t.game.locked).toBe(false);
    expect(t.bar.style.transform).toBe(`scaleX(${784 / 800})`);
    t.framesUntil(1600);
    expect(t.game.locked).toBe(true);
    expect(t.bar.style.transform).toBe("scaleX(1)");
    expect(t.played.at(-1)).toEqual(["lock", undefined]);
    expect(t.game.press(at(1, 1), 1610)).toBe(false);
    t.framesUntil(1600 + 144);
    expect(t.ctx.commit).not.toHaveBeenCalled();
    t.framesUntil(1600 + 160);
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
    expect(t.ctx.commit).toHaveBeenCalledWith(0);
  });

  it("commits the marked rows, two marks in one row counting once", () => {
    const t = makeRun();
    t.game.press(at(10, 0), 0);
    t.game.drag(at(10, 4), 5);
    t.game.release(10);
    t.game.press(at(60, 2), 20);
    t.game.release(30);
    t.framesUntil(30 + 800 + 16 + 160);
    expect(t.ctx.commit).toHaveBeenCalledWith(2);
  });

  it("erases every mark, shows 0, stops the bar until the next stroke and then counts afresh", () => {
    const t = makeRun();
    t.game.press(at(0, 0), 0);
    t.game.drag(at(9, 0), 5);
    t.game.release(10);
    t.framesUntil(400);
    t.game.erase();
    expect(t.shown.at(-1)).toBe("0");
    expect(t.played.at(-1)).toEqual(["detach", { gain: 0.45 }]);
    expect(t.game.marks.every((m) => m === Mark.Empty)).toBe(true);
    t.framesUntil(3000);
    expect(t.game.locked).toBe(false);
    expect(t.bar.style.transform).toBe("scaleX(0)");
    t.game.press(at(70, 1), 3000);
    t.game.release(3010);
    t.framesUntil(3010 + 800 + 16 + 160);
    expect(t.ctx.commit).toHaveBeenCalledWith(1);
  });
});
