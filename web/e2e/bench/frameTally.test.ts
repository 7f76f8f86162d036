import { describe, expect, it } from "vitest";
import { FrameTally } from "./frameTally";

// A page on a fake clock with its own microtask queue: each callback runs as
// a task and the queue is drained after it, as the engine does.
function fakePage() {
  let t = 0;
  const queue: (() => void)[] = [];
  const tally = new FrameTally(
    () => t,
    (next) => void queue.push(next),
  );
  const spend = (ms: number) => void (t += ms);
  const task = (label: string, body: () => void, frameNow?: number) => {
    tally.run(label, body, frameNow);
    while (queue.length > 0) queue.shift()!();
  };
  const later = (body: () => void) => void queue.push(body);
  return { tally, spend, task, later, idle: spend };
}

describe("FrameTally", () => {
  it("gives a frame what ran after the previous frame's animation frames and its own", () => {
    const { tally, spend, task, idle } = fakePage();
    task("frame", () => spend(0.5), 16);
    task("empty", () => spend(0.25), 16);
    idle(3);
    // After the first frame's callbacks: these belong to the second frame.
    task("event pointerdown", () => spend(0.75));
    task("message", () => spend(1));
    idle(5);
    task("timeout", () => spend(0.125));
    task("frame", () => spend(0.5), 33);
    task("empty", () => spend(0.25), 33);
    task("message", () => spend(2));
    task("frame", () => spend(0.5), 50);

    expect(tally.frames).toEqual([
      { now: 16, ms: 0.75, parts: { frame: 0.5, empty: 0.25 } },
      {
        now: 33,
        ms: 2.625,
        parts: { "event pointerdown": 0.75, message: 1, timeout: 0.125, frame: 0.5, empty: 0.25 },
      },
    ]);
    // The frame whose callbacks ran last is still open.
    expect(tally.open).toEqual({ now: 50, ms: 0, parts: { message: 2, frame: 0.5 } });
  });

  it("counts the microtasks a callback leaves with it, a callback inside another once, and no bookkeeping", () => {
    const { tally, spend, task, later, idle } = fakePage();
    task("frame", () => spend(0.5), 16);
    task("event pointerup", () => {
      spend(1);
      later(() => {
        spend(2);
        later(() => spend(4));
      });
      // A listener the event's handler dispatches to, synchronously.
      tally.run("event focus", () => spend(8));
    });
    idle(10);
    task(
      "frame",
      () => {
        spend(0.5);
        // The timing's own bookkeeping.
        tally.aside(() => spend(16));
      },
      33,
    );
    task("frame", () => spend(0.5), 50);

    expect(tally.frames[1]).toEqual({ now: 33, ms: 15.5, parts: { "event pointerup": 15, frame: 0.5 } });
  });
});
