import { render } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { handFrames } from "../../../test/frameDouble";
import { startFrameLoop } from "./frameLoop";
import { clamp, mapRange } from "./math";
import { Readout } from "./Readout";
import { Rope } from "./rope";
import { settleProgress } from "./settle";
import { Spring, Spring2D, springPresets } from "./spring";

describe("Spring", () => {
  it("advances at most 0.064 s per step, in sub-steps of 1/120 s", () => {
    const spring = new Spring(0);
    spring.target = 1;
    spring.step(0.2);
    // The same motion done by hand: 7 full sub-steps and one of 0.064 - 7/120 s.
    let value = 0;
    let velocity = 0;
    const { stiffness, damping, mass } = springPresets.firm;
    for (const h of [...Array(7).fill(1 / 120), 0.064 - 7 / 120]) {
      velocity += ((-stiffness * (value - 1) - damping * velocity) / mass) * h;
      value += velocity * h;
    }
    expect(spring.value).toBeCloseTo(value, 12);
    expect(spring.velocity).toBeCloseTo(velocity, 12);
    const capped = new Spring(0);
    capped.target = 1;
    capped.step(0.064);
    expect(capped.value).toBeCloseTo(spring.value, 12);
  });

  it("snaps onto its target once within precision and slow", () => {
    const spring = new Spring(0.995);
    spring.target = 1;
    spring.velocity = 0.05;
    expect(spring.settled).toBe(true);
    expect(spring.step(0.001)).toBe(1);
    expect(spring.velocity).toBe(0);
    const moving = new Spring(0.995);
    moving.target = 1;
    moving.velocity = 0.2;
    expect(moving.settled).toBe(false);
  });

  it("follows a changed preset and comes to rest", () => {
    const spring = new Spring(0, springPresets.crisp);
    spring.configure({ precision: 0.5 });
    spring.target = 10;
    for (let i = 0; i < 200 && !spring.settled; i++) spring.step(1 / 60);
    expect(spring.value).toBe(10);
    spring.snap(3);
    expect([spring.value, spring.target, spring.velocity]).toEqual([3, 3, 0]);
  });

  it("steps both axes of a 2D spring", () => {
    const spring = new Spring2D(0, 0, springPresets.skittish);
    spring.setTarget(10, -10);
    const { x, y } = spring.step(0.05);
    expect(x).toBeGreaterThan(0);
    expect(y).toBeCloseTo(-x, 12);
    expect(spring.settled).toBe(false);
    spring.snap(1, 2);
    expect(spring.settled).toBe(true);
  });
});

describe("numeric helpers", () => {
  it.each([
    [800, 1400, 260, 0, 1, (800 - 1400) / (260 - 1400)],
    [5, 3, 3, 7, 9, 7],
    [0, 0, 10, 0, 100, 0],
    [15, 0, 10, 0, 100, 100],
    [-5, 0, 10, 0, 100, 0],
    [5, 10, 0, 0, 100, 50],
    [12, 10, 0, 0, 100, 0],
  ])("mapRange(%s, %s, %s, %s, %s) is %s", (v, a, b, c, d, want) => {
    expect(mapRange(v, a, b, c, d)).toBeCloseTo(want, 12);
  });

  it("maps 800 of 1400..260 to about 0.53", () => {
    expect(mapRange(800, 1400, 260, 0, 1)).toBeCloseTo(0.53, 2);
  });

  it.each([
    [-1, 0, 1, 0],
    [2, 0, 1, 1],
    [0.5, 0, 1, 0.5],
  ])("clamp(%s, %s, %s) is %s", (v, min, max, want) => {
    expect(clamp(v, min, max)).toBe(want);
  });

  it.each([
    [400, 800, 0.5],
    [100, 0, 1],
    [100, -5, 1],
    [-10, 800, 0],
    [1600, 800, 1],
  ])("settleProgress(%s, %s) is %s", (elapsed, settle, want) => {
    expect(settleProgress(elapsed, settle)).toBe(want);
  });
});

describe("Rope", () => {
  it("hangs slack between its ends and sags under gravity", () => {
    const rope = new Rope(0, 0, 100, 0, 14);
    expect(rope.segment).toBeCloseTo((100 / 13) * 1.35, 10);
    expect(rope.segment).toBeCloseTo(10.38, 2);
    expect(rope.nodes[13]).toEqual({ x: 100, y: 0, px: 100, py: 0 });
    for (let i = 0; i < 120; i++) rope.step(1 / 60, { x: 0, y: 0 }, { x: 100, y: 0 });
    const middle = rope.nodes[7];
    expect(middle.y).toBeGreaterThan(20);
    for (let i = 0; i < 13; i++) {
      const a = rope.nodes[i];
      const b = rope.nodes[i + 1];
      expect(Math.hypot(b.x - a.x, b.y - a.y)).toBeLessThan(rope.segment * 1.05);
    }
  });

  // The middle node of a straight 14-node rope let go between fixed ends,
  // one step of 1/60 s at a time.
  function dropRope() {
    const rope = new Rope(0, 0, 100, 0, 14);
    const pins = [
      { x: 0, y: 0 },
      { x: 100, y: 0 },
    ] as const;
    const middle: number[] = [];
    let restStep = -1;
    for (let i = 0; i < 240; i++) {
      rope.step(1 / 60, ...pins);
      middle.push(rope.nodes[7].y);
      const speed = Math.max(...rope.nodes.map((n) => Math.hypot(n.x - n.px, n.y - n.py)));
      if (restStep < 0 && speed < 0.01) restStep = i + 1;
    }
    return { middle, restSeconds: restStep / 60 };
  }

  it("falls freely under 900 px/s² with 0.94 damping, at most 1/60 s a step, until taut", () => {
    // Damped Verlet free fall: each step keeps 0.94 of the velocity and adds g h².
    const { middle } = dropRope();
    let velocity = 0;
    let fallen = 0;
    for (let i = 0; i < 6; i++) {
      velocity = velocity * 0.94 + 900 / 3600;
      fallen += velocity;
      expect(middle[i]).toBeCloseTo(fallen, 9);
    }
    expect(middle[5]).toBeCloseTo(4.755, 3);
    // A longer frame is integrated as 1/60 s.
    const late = new Rope(0, 0, 100, 0, 14);
    late.step(0.1, { x: 0, y: 0 }, { x: 100, y: 0 });
    expect(late.nodes[7].y).toBeCloseTo(middle[0], 12);
  });

  it("swings past its resting sag, then comes to rest near the hanging curve within 1.5 s", () => {
    const { middle, restSeconds } = dropRope();
    const rest = middle.at(-1)!;
    // A 135 px chain hung between points 100 px apart sags about 40.4 px.
    expect(rest).toBeGreaterThan(40.4);
    expect(rest).toBeLessThan(42.5);
    expect(Math.max(...middle)).toBeGreaterThan(rest + 2);
    expect(restSeconds).toBeGreaterThan(1);
    expect(restSeconds).toBeLessThan(1.5);
  });

  it("pulls a stretched segment together but never pushes a slack one apart", () => {
    // Three nodes 50 px apart, segment 67.5 px.
    const slack = new Rope(0, 0, 100, 0, 3);
    slack.step(1 / 60, { x: 0, y: 0 }, { x: 20, y: 0 });
    // The ends close in to 20 px: the middle only falls, nothing pushes it.
    expect(slack.nodes[1].x).toBe(50);
    expect(slack.nodes[1].y).toBeCloseTo(0.25, 12);

    const stretched = new Rope(0, 0, 100, 0, 3);
    stretched.step(1 / 60, { x: 0, y: 0 }, { x: 200, y: 0 });
    const [a, b, c] = stretched.nodes;
    expect(b.x).toBeGreaterThan(90);
    expect(Math.hypot(c.x - b.x, c.y - b.y)).toBeLessThan(150 - 40);
    expect(Math.hypot(b.x - a.x, b.y - a.y)).toBeGreaterThan(50);
  });

  it("writes its nodes with one decimal for a polyline", () => {
    const rope = new Rope(12, 40.5, 18.34, 44.06, 2);
    expect(rope.points()).toBe("12.0,40.5 18.3,44.1");
  });

  it("needs two nodes", () => {
    expect(() => new Rope(0, 0, 1, 1, 1)).toThrow(RangeError);
  });
});

describe("Readout", () => {
  it("renders the settle track only with a settle ref", () => {
    const valueRef = createRef<HTMLSpanElement>();
    const bare = render(<Readout valueRef={valueRef} initial="42" />);
    expect(bare.container.querySelector(".settle-track")).toBeNull();
    expect(valueRef.current?.textContent).toBe("42");
    expect(valueRef.current?.className).toBe("readout-big");
    bare.unmount();
    const settleRef = createRef<HTMLDivElement>();
    render(<Readout valueRef={valueRef} settleRef={settleRef} />);
    expect(valueRef.current?.textContent).toBe("0");
    expect(settleRef.current?.className).toBe("settle-fill");
    expect(settleRef.current?.style.transform).toBe("scaleX(0)");
  });
});

describe("startFrameLoop", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("hands each frame its timestamp and the elapsed seconds, capped at 0.05 s", () => {
    const frames = handFrames();
    const seen: [number, number][] = [];
    const stop = startFrameLoop(({ now, dt }) => seen.push([now, dt]));
    for (const now of [1000, 1016, 1066, 2066, 2076]) frames.fire(now);
    expect(seen.map(([now]) => now)).toEqual([1000, 1016, 1066, 2066, 2076]);
    const dts = seen.map(([, dt]) => dt);
    [0, 0.016, 0.05, 0.05, 0.01].forEach((want, i) => expect(dts[i]).toBeCloseTo(want, 12));
    stop();
    expect(frames.waiting).toBe(0);
    frames.fire(3000);
    expect(seen).toHaveLength(5);
  });

  it("stops at once when a frame stops it", () => {
    const frames = handFrames();
    let count = 0;
    const stop = startFrameLoop(() => {
      count += 1;
      stop();
    });
    frames.fire(10);
    frames.fire(20);
    expect(count).toBe(1);
    expect(frames.waiting).toBe(0);
  });
});
