import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { dragDirection, dragValue, SidewaysRun, type Direction } from "./sideways";

describe("dragDirection", () => {
  it.each([
    [0, 1700, 1],
    [1699, 1700, 1],
    [1700, 1700, -1],
    [3399, 1700, -1],
    [3400, 1700, 1],
    [5100, 1700, -1],
    [5100, 0, 1],
    [5100, -5, 1],
  ])("after %s ms with a flip every %s ms a drag to the right goes %s", (elapsed, flip, direction) => {
    expect(dragDirection(elapsed, flip)).toBe(direction);
  });
});

describe("dragValue", () => {
  it.each([
    [50, 110, 1, 100],
    [50, 110, -1, 0],
    [20, 22, 1, 30],
    [20, -22, -1, 30],
    [90, 220, 1, 100],
    [10, -220, 1, 0],
  ])("%s dragged %s px with direction %s gives %s", (value, dx, direction, result) => {
    expect(dragValue(value, dx, direction as Direction)).toBeCloseTo(result, 9);
  });
});

describe("SidewaysRun", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  function startRun(initial = 30) {
    const recorded = levelContext({ initial });
    const values: number[] = [];
    const directions: Direction[] = [];
    const run = new SidewaysRun(
      recorded.ctx,
      { value: (v) => void values.push(v), direction: (d) => void directions.push(d) },
      1000,
    );
    return { run, values, directions, ...recorded };
  }

  // A drag of `dx` px to the right in ten moves, starting at `at` ms.
  function drag(run: SidewaysRun, at: number, dx: number) {
    run.press(100, at);
    for (let i = 1; i <= 10; i++) {
      run.drag(100 + (dx * i) / 10, at + i * 10);
      run.frame(at + i * 10, null);
    }
    run.release(at + 100);
  }

  it.each([
    [1000, 80],
    [2700, 0],
  ])("a 110 px drag to the right starting %s ms into the game moves 30 to %s", (at, result) => {
    const { run, values } = startRun();
    run.frame(1000, null);
    for (let t = 1000; t < at; t += 50) run.frame(t, null);
    drag(run, at, 110);
    expect(run.level).toBeCloseTo(result, 9);
    expect(values.at(-1)).toBe(result);
  });

  it("draws the opening value first and flips the legend while nobody drags", () => {
    const { run, values, directions, played } = startRun(42);
    run.frame(1000, null);
    expect(values).toEqual([42]);
    for (let t = 1000; t <= 6200; t += 50) run.frame(t, null);
    expect(directions).toEqual([-1, 1, -1]);
    expect(played).toEqual([]);
  });

  it("flips the direction every 1.7 s of the game", () => {
    const { run, directions } = startRun();
    const flips: number[] = [];
    for (let t = 1000; t <= 1000 + 5200; t += 10) {
      const before = directions.length;
      run.frame(t, null);
      if (directions.length > before) flips.push(t - 1000);
    }
    expect(flips).toEqual([1700, 3400, 5100]);
    expect(directions).toEqual([-1, 1, -1]);
  });

  it("plays the detent at a flip only while dragging", () => {
    const { run, played } = startRun();
    run.press(0, 2600);
    run.frame(2650, null);
    run.frame(2700, null);
    expect(played).toEqual([
      ["tick", { gain: 0.4 }],
      ["detent", { gain: 0.5, rate: 0.85 }],
    ]);
  });

  it("locks 800 ms after the release and commits the value rounded at that moment", () => {
    const { run, ctx, played } = startRun(30);
    run.frame(1000, null);
    drag(run, 1000, 11.2);
    expect(run.level).toBeCloseTo(35.0909, 3);
    run.frame(1899, null);
    expect(run.locked).toBe(false);
    run.frame(1900, null);
    expect(run.locked).toBe(true);
    expect(played.at(-1)).toEqual(["lock", undefined]);
    expect(run.press(0, 1950)).toBe(false);
    vi.advanceTimersByTime(160);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(35);
  });
});
