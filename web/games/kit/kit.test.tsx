import { render } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it } from "vitest";
import { Readout, Rope, Spring, Spring2D, clamp, mapRange, settleProgress, springPresets } from "./index";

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
