import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { LaunchRun } from "./launch";
import { armTip, floorTicks, floorValue, flightStep, isTooKeen, launchVelocity, pullAt, rollStep } from "./launchMath";

describe("the catapult's numbers", () => {
  it.each([
    [0, 162],
    [60, 346.5],
    [120, 900],
    [136, 900],
  ])("a pull of %s px throws at %s px/s, 45 degrees up and to the right", (pull, speed) => {
    const { vx, vy } = launchVelocity(pull, 120);
    expect(Math.hypot(vx, vy)).toBeCloseTo(speed, 6);
    expect(vx).toBeCloseTo(-vy, 9);
    expect(vx).toBeGreaterThan(0);
  });

  it.each([
    [136, false],
    [136.7, false],
    [137, true],
  ])("a pull of %s px is too keen: %s", (pull, keen) => {
    expect(isTooKeen(pull, 120)).toBe(keen);
  });

  it.each([
    [60, 0],
    [0, 56],
    [-200, 168],
  ])("a pointer at field x %s pulls %s px", (x, pull) => {
    expect(pullAt(x, 120)).toBe(pull);
  });

  it("puts the arm's tip 46 px above the hinge at rest and back towards the left when pulled", () => {
    expect(armTip(0)).toEqual({ x: 56, y: 112 });
    const tip = armTip((52 * Math.PI) / 180);
    expect(tip.x).toBeCloseTo(56 - 36.25, 2);
    expect(tip.y).toBeCloseTo(158 - 28.32, 2);
  });

  it.each([
    [10, 10, 356, 0],
    [356, 10, 356, 100],
    [183, 10, 356, 50],
    [40, 10, 10, 0],
  ])("a ball at x %s between %s and %s stands for %s", (x, left, right, value) => {
    expect(floorValue(x, left, right)).toBeCloseTo(value, 9);
  });

  it("marks the floor every 10 with 0, 50 and 100 major, centred under the ball", () => {
    const ticks = floorTicks(380);
    expect(ticks.map((t) => t.value)).toEqual([0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100]);
    expect(ticks.filter((t) => t.major).map((t) => t.value)).toEqual([0, 50, 100]);
    expect(ticks[0].x).toBe(17);
    expect(ticks[10].x).toBe(17 + 346);
  });

  it.each([
    // vy on reaching the floor, and what follows
    [300, { landed: true, rolling: false }, -0.45, 0.86],
    [69, { landed: true, rolling: true }, 0, 1],
  ])("a ball reaching the floor at %s px/s: %o", (vy, result, keepY, keepX) => {
    // Falls from just above the floor in one step of 1 ms (gravity adds 1.5).
    const ball = { x: 100, y: 143.99, vx: 200, vy: vy - 1.5 };
    expect(flightStep(ball, 0.001, 144)).toEqual(result);
    expect(ball.y).toBe(144);
    expect(ball.vy).toBeCloseTo(keepY * vy, 9);
    expect(ball.vx).toBeCloseTo(keepX * 200, 9);
  });

  it("slows a rolling ball by friction and a constant drag, and reflects it off a wall", () => {
    const ball = { x: 100, y: 144, vx: 100, vy: 0 };
    expect(rollStep(ball, 0.05, 10, 356, 1.6)).toBe(false);
    expect(ball.vx).toBeCloseTo(100 * Math.exp(-0.08) - 1.3, 9);
    const atWall = { x: 355, y: 144, vx: 400, vy: 0 };
    expect(rollStep(atWall, 0.05, 10, 356, 1.6)).toBe(true);
    expect(atWall.x).toBe(356);
    expect(atWall.vx).toBeCloseTo(-(400 * Math.exp(-0.08) - 1.3) * 0.42, 9);
    const slowAtWall = { x: 355.9, y: 144, vx: 6, vy: 0 };
    rollStep(slowAtWall, 0.05, 10, 356, 1.6);
    expect(slowAtWall.vx).toBe(0);
  });
});

const frameMs = 1000 / 60;

describe("LaunchRun", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  function launch(pointerX: number) {
    const recorded = levelContext();
    const notes: string[] = [];
    const run = new LaunchRun(recorded.ctx, (text) => notes.push(text));
    let now = 1000;
    run.frame(now, 0, null);
    run.press(now);
    run.drag(pointerX);
    run.frame((now += frameMs), 1 / 60, null);
    run.release();
    const xs: number[] = [];
    while (run.phase !== "rest" && now < 30_000) {
      xs.push(run.frame((now += frameMs), 1 / 60, null).ball.x);
    }
    return { run, now, xs, notes, ...recorded };
  }

  it("throws a full pull into the right wall and commits where the ball stops, 800 + 160 ms after rest", () => {
    const { run, now, xs, ctx, played } = launch(56 - 130);
    expect(Math.max(...xs)).toBe(380 - 24);
    expect(played.filter(([n]) => n === "whoosh")).toEqual([["whoosh", { gain: 0.65 }]]);
    const restX = xs.at(-1)!;
    expect(run.level).toBeCloseTo(((restX - 10) / 346) * 100, 9);
    let t = now;
    while (!run.locked) run.frame((t += frameMs), 1 / 60, null);
    expect(t - now).toBeGreaterThanOrEqual(800 - 1e-6);
    expect(t - now).toBeLessThan(800 + frameMs);
    vi.advanceTimersByTime(160);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(run.level);
  });

  it("drops a too keen pull backwards off the catapult with a note for 900 ms", () => {
    const { run, notes, played, xs } = launch(56 - 137);
    expect(played.find(([n]) => n === "thud")).toEqual(["thud", { gain: 0.5, rate: 0.8 }]);
    expect(played.some(([n]) => n === "whoosh")).toBe(false);
    expect(notes).toEqual(["too keen"]);
    expect(Math.min(...xs)).toBe(10);
    expect(run.level).toBeLessThan(10);
    vi.advanceTimersByTime(900);
    expect(notes).toEqual(["too keen", ""]);
  });

  it("refuses a press while the ball is moving and starts the settle over after a new pull", () => {
    const recorded = levelContext();
    const run = new LaunchRun(recorded.ctx);
    run.press(0);
    run.drag(0);
    run.release();
    run.frame(frameMs, 1 / 60, null);
    expect(run.press(frameMs)).toBe(false);
    let now = frameMs;
    while (run.phase !== "rest") run.frame((now += frameMs), 1 / 60, null);
    // Half way through the settle time a new pull lifts the ball onto the arm.
    for (let i = 0; i < 24; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.press(now)).toBe(true);
    const drawn = run.frame((now += frameMs), 1 / 60, null);
    expect(drawn.ball).toMatchObject({ x: 56 - 7, y: 112 - 7 });
    for (let i = 0; i < 60; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.locked).toBe(false);
  });
});
