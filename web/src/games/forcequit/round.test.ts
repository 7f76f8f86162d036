import Matter from "matter-js";
import { describe, expect, it } from "vitest";
import { difficultyTable } from "../difficulty";
import type { RunningApp } from "../../bridge/types";
import { judgeAfterMs, TowerRound, type RoundTuning } from "./round";
import { stepMs } from "./sling";
import { towerArea, type TowerBlock } from "./blockMeasures";
import { buildTower } from "./tower";

const GiB = 2 ** 30;
const stage = { width: 760, height: 536 };
const rest = { x: 130, y: 460 };
const apps: RunningApp[] = [3.4, 1.9, 1.1, 1.0, 0.9].map((gib, i) => ({
  pid: 401 + i,
  name: `app ${i}`,
  kind: "app",
  bundleId: `b.${i}`,
  path: "/x",
  startedAt: 0,
  bytes: gib * GiB,
}));
const column = buildTower(apps, towerArea({ width: 760, groundY: 514, ceiling: 40, left: 180 }), ["column"]);

function round(blocks: TowerBlock[] = column, tuning: Partial<RoundTuning> = {}) {
  const played: { name: string; gain: number; rate?: number; at: number }[] = [];
  let now = 0;
  const made = new TowerRound(
    blocks,
    stage,
    { ...difficultyTable, ...tuning },
    {
      play: (name, { gain, rate }) => played.push({ name, gain, rate, at: now }),
      random: () => 0.5,
    },
  );
  made.frame(now, true);
  // Frames of `ms` until the launch is judged or `limit` ms have passed.
  const run = (limit: number, ms = stepMs) => {
    const until = now + limit;
    while (now < until) {
      now += ms;
      const fallen = made.frame(now, true);
      if (fallen) return { fallen, at: now };
    }
    return null;
  };
  const shoot = (pull: { x: number; y: number }) => {
    made.press({ x: rest.x + pull.x, y: rest.y + pull.y });
    return made.release();
  };
  return { made, played, run, shoot, clock: () => now };
}

describe("TowerRound", () => {
  it("launches nothing on a pull shorter than 10 px", () => {
    const { made, played, shoot } = round();
    expect(shoot({ x: -6, y: 7 })).toBe(false);
    expect(made.ball).toBeNull();
    expect(made.launched).toBe(false);
    expect(made.pouchAt()).toEqual(rest);
    expect(played.map((p) => p.name)).toEqual(["tick"]);
  });

  it("flies the ball along the preview it showed", () => {
    const { made, played, run } = round();
    made.press({ x: rest.x - 60, y: rest.y + 20 });
    const dots = made.dots.slice(0, 6);
    expect(dots).toHaveLength(6);
    expect(made.release()).toBe(true);
    expect(made.dots).toEqual([]);
    expect(played.map((p) => [p.name, p.gain])).toEqual([
      ["tick", 0.35],
      ["whoosh", 0.6],
    ]);
    for (const dot of dots) {
      run(stepMs * 2 - 0.001);
      expect(made.ball!.position.x).toBeCloseTo(dot.x, 3);
      expect(made.ball!.position.y).toBeCloseTo(dot.y, 3);
    }
  });

  it("knocks blocks off with a full pull and judges once everything is still", () => {
    const { made, played, run, shoot } = round();
    expect(shoot({ x: -85, y: 45 })).toBe(true);
    const judged = run(judgeAfterMs + 100)!;
    // The top of the column goes; the biggest app at its foot stays.
    expect(judged.fallen.map((b) => b.app.pid)).toEqual([402, 403, 404, 405]);
    expect(judged.at).toBeLessThan(judgeAfterMs);
    expect(made.ball).toBeNull();
    const thuds = played.filter((p) => p.name === "thud");
    expect(thuds.length).toBeGreaterThan(0);
    for (const [i, thud] of thuds.entries()) {
      expect(thud.gain).toBeGreaterThanOrEqual(0.2 + 1.2 / 14);
      expect(thud.gain).toBeLessThanOrEqual(0.7);
      expect(thud.rate).toBe(1);
      if (i > 0) expect(thud.at - thuds[i - 1].at).toBeGreaterThanOrEqual(60);
    }
    // Judged once: the world runs on, the next frames judge nothing.
    expect(run(500)).toBeNull();
  });

  it("judges a launch alike when the frames come slower than the cap", () => {
    // 300 ms frames advance the world by 100 ms each: the judging waits for
    // the world's time, not the wall clock's.
    const judgedAt = (frameMs: number) => {
      const { run, shoot } = round();
      shoot({ x: -85, y: 45 });
      return run(4 * judgeAfterMs, frameMs)!;
    };
    const smooth = judgedAt(stepMs);
    const stalled = judgedAt(300);
    expect(stalled.fallen.map((b) => b.app.pid)).toEqual(smooth.fallen.map((b) => b.app.pid));
    expect(stalled.at).toBeGreaterThan(2.5 * smooth.at);
  });

  it("judges a ball that left the stage soon after, with nothing fallen", () => {
    const { run, shoot } = round();
    expect(shoot({ x: 60, y: 30 })).toBe(true);
    const judged = run(judgeAfterMs)!;
    expect(judged.fallen).toEqual([]);
    expect(judged.at).toBeLessThan(1200);
  });

  it("judges 3200 ms after the launch when the tower never settles", () => {
    const { run, shoot } = round(column, { forceQuitSettleMs: 1e9 });
    shoot({ x: -96, y: 0 });
    const judged = run(3200 + 200, 10);
    expect(judged?.at).toBeGreaterThanOrEqual(3200);
    expect(judged?.at).toBeLessThan(3200 + 10);
  });

  it("catches up at most six steps after a stall and carries the rest over", () => {
    const { made, shoot, clock } = round();
    shoot({ x: -50, y: 0 });
    const timing = made.world.engine.timing;
    made.frame(clock() + 1000, true);
    expect(timing.timestamp).toBeCloseTo(6 * stepMs, 6);
    made.frame(clock() + 1010, true);
    expect(timing.timestamp).toBeCloseTo(6 * stepMs, 6);
    made.frame(clock() + 1020, true);
    expect(timing.timestamp).toBeCloseTo(7 * stepMs, 6);
    // Not while the sheet is up.
    made.frame(clock() + 1100, false);
    expect(timing.timestamp).toBeCloseTo(7 * stepMs, 6);
  });

  it("stands still until the first launch, and makes sunken blocks static", () => {
    const { made, run } = round();
    run(500);
    expect(made.world.engine.timing.timestamp).toBe(0);
    const { body } = made.world.pieces[2];
    Matter.Body.setPosition(body, { x: 300, y: stage.height + 201 });
    run(stepMs);
    expect(body.isStatic).toBe(true);
    expect(made.world.pieces[1].body.isStatic).toBe(false);
  });

  it("lets go of its engine and collision handler", () => {
    const { made } = round();
    const { engine } = made.world;
    made.dispose();
    expect(Matter.Composite.allBodies(engine.world)).toEqual([]);
    expect((engine as unknown as { events: Record<string, unknown[]> }).events.collisionStart).toEqual([]);
  });
});
