import { describe, expect, it, vi } from "vitest";
import { difficultyTable } from "../difficulty";
import { Plug, type PlugOptions, type PlugTuning } from "./plug";

// A 380 x 268 stage: socket face at 346, socket centre at 150.08, seated plug
// at x 326, resting plug at x 114.
const still: PlugTuning = { ...difficultyTable, plugSocketDrift: 0 };

function make(over: Partial<Omit<PlugOptions, "effects">> = {}) {
  const played: [string, number][] = [];
  const finish = vi.fn();
  const plug = new Plug({
    width: 380,
    height: 268,
    target: true,
    tuning: still,
    reducedMotion: false,
    random: () => 0.5,
    effects: { play: (name, gain) => void played.push([name, gain]), finish },
    ...over,
  });
  let now = 0;
  const frames = (n: number) => {
    for (let i = 0; i < n; i++) plug.frame(1 / 60, (now += 1000 / 60));
  };
  // Frames until the plug's state leaves `state` (at most 5 s).
  const framesWhile = (state: string) => {
    for (let i = 0; i < 300 && plug.state === state; i++) frames(1);
  };
  // Grabs the plug where it is and drags it to (x, y).
  const dragTo = (x: number, y: number) => {
    const at = plug.position;
    expect(plug.press(at.x, at.y)).toBe(true);
    plug.move(x, y);
  };
  return { plug, played, finish, frames, framesWhile, dragTo, time: () => now };
}

describe("plugging in", () => {
  it("starts loose at rest with no connection", () => {
    const { plug } = make();
    expect(plug.state).toBe("loose");
    expect(plug.position).toEqual({ x: 114, y: 150.08 });
    expect(plug.status).toBe("no connection");
    expect(plug.rope.nodes).toHaveLength(14);
    expect(plug.rope.nodes[13]).toMatchObject({ x: 92, y: 150.08 });
    expect(plug.rope.nodes[0]).toMatchObject({ x: -26, y: 250 });
  });

  it.each([
    [3, ["wrong way up", "other way", "not like that"]],
    [1, ["wrong way up"]],
    [0, []],
    [8, ["wrong way up", "other way", "not like that", "try again", "nope", "closer", "still no", "wrong way up"]],
  ])(
    "with %s failed inserts the socket throws back %o, flipping the plug, and the next insert seats",
    (failed, taunts) => {
      const { plug, played, finish, frames, framesWhile, dragTo } = make({
        tuning: { ...still, plugFailedInserts: failed },
      });
      const seen: string[] = [];
      const flips: boolean[] = [];
      for (let i = 0; i < failed; i++) {
        dragTo(330, 150);
        framesWhile("dragging");
        expect(plug.state).toBe("ejecting");
        seen.push(plug.taunt!);
        flips.push(plug.flipped);
        expect(played.at(-1)).toEqual(["thud", 0.7]);
        plug.release();
        framesWhile("ejecting");
        expect(plug.state).toBe("loose");
        // Thrown back to 110 px before the face, at the socket's height.
        expect(plug.position.x).toBeCloseTo(236, 1);
        expect(plug.position.y).toBeCloseTo(150.08, 1);
      }
      expect(seen).toEqual(taunts);
      expect(flips).toEqual(taunts.map((_, i) => i % 2 === 0));
      dragTo(330, 150);
      framesWhile("dragging");
      expect(plug.state).toBe("seating");
      expect(finish).not.toHaveBeenCalled();
      framesWhile("seating");
      expect(plug.state).toBe("seated");
      expect(plug.position).toEqual({ x: 326, y: 150.08 });
      expect(finish.mock.calls).toEqual([[true]]);
      expect(played.at(-1)).toEqual(["snap", 1]);
      expect(plug.status).toBe("connected");
      expect(plug.done).toBe(true);
      // Nothing more is taken once it is done.
      expect(plug.press(326, 150)).toBe(false);
      frames(60);
      expect(finish).toHaveBeenCalledTimes(1);
    },
  );

  it("takes the plug dropped inside the insert zone as an insert", () => {
    const { plug, frames } = make();
    const at = plug.position;
    plug.press(at.x, at.y);
    plug.move(320, 150);
    plug.release();
    expect(plug.state).toBe("loose");
    for (let i = 0; i < 120 && plug.rejected === 0; i++) frames(1);
    expect(plug.rejected).toBe(1);
    expect(plug.taunt).toBe("wrong way up");
  });

  it("does not count an insert while the socket has bobbed more than 22 px away", () => {
    const { plug, frames, time } = make({ tuning: difficultyTable });
    const runUntil = (ms: number) => {
      while (time() < ms) frames(1);
    };
    // Between 0.43 s and 1.18 s the socket sits more than 11.92 px low, so a
    // plug held 10 px above its resting centre is 22 px or more off.
    runUntil(500);
    const at = plug.position;
    plug.press(at.x, at.y);
    plug.move(330, 140);
    runUntil(1100);
    expect(plug.socket).toBeGreaterThan(12);
    expect(plug.spring.x.value).toBeGreaterThan(308);
    expect(plug.state).toBe("dragging");
    expect(plug.rejected).toBe(0);
    // As the socket comes back up the same plug goes in.
    runUntil(1300);
    expect(plug.rejected).toBe(1);
  });

  it("with reduced motion keeps the socket still, jumps to each target and is loose again the next frame", () => {
    const { plug, frames } = make({ tuning: difficultyTable, reducedMotion: true });
    const at = plug.position;
    plug.press(at.x, at.y);
    plug.move(200, 90);
    frames(1);
    expect(plug.position).toEqual({ x: 200, y: 90 });
    plug.move(330, 150);
    frames(1);
    expect(plug.position).toEqual({ x: 330, y: 150 });
    frames(1);
    expect(plug.state).toBe("ejecting");
    expect(plug.position).toEqual({ x: 236, y: 150.08 });
    frames(1);
    expect(plug.state).toBe("loose");
    for (let i = 0; i < 100; i++) {
      frames(1);
      expect(plug.socket).toBe(0);
    }
  });

  it("drags with the pointer's grip and keeps the plug on the stage", () => {
    const { plug, played } = make();
    // Grabbed 10 px right of and 5 px below its centre.
    expect(plug.press(124, 155.08)).toBe(true);
    expect(played).toEqual([["tick", 0.4]]);
    plug.move(210, 105);
    expect(plug.spring.x.target).toBe(200);
    expect(plug.spring.y.target).toBe(100);
    plug.move(-50, 400);
    expect(plug.spring.x.target).toBe(28);
    expect(plug.spring.y.target).toBe(242);
  });
});

describe("unplugging", () => {
  function seated(over: Partial<Omit<PlugOptions, "effects">> = {}) {
    const made = make({ target: false, ...over });
    expect(made.plug.state).toBe("seated");
    expect(made.plug.status).toBe("connected");
    expect(made.plug.position).toEqual({ x: 326, y: 150.08 });
    return made;
  }

  it.each([
    // Pointer moves from a press at (326, 150); then a release or not.
    ["149 px left and a release puts it back", [177], true, "seated", null],
    ["150 px left unplugs it", [177, 176], false, "out", false],
    ["pulling right does nothing", [500, 600], true, "seated", null],
    ["back and forth but never 150 px", [200, 300, 180], true, "seated", null],
  ] as const)("%s", (_, moves, release, state, finished) => {
    const { plug, finish, played, frames } = seated();
    expect(plug.press(326, 150)).toBe(true);
    expect(plug.state).toBe("pulling");
    let letGo = false;
    for (const x of moves) letGo = plug.move(x, 150);
    if (release) plug.release();
    expect(plug.state).toBe(state);
    expect(letGo).toBe(state === "out");
    expect(plug.pull).toBe(0);
    frames(180);
    if (finished === null) {
      expect(finish).not.toHaveBeenCalled();
      expect(plug.position.x).toBeCloseTo(326, 1);
      expect(plug.status).toBe("connected");
    } else {
      expect(finish.mock.calls).toEqual([[finished]]);
      expect(played.at(-1)).toEqual(["detach", 1]);
      expect(plug.status).toBe("disconnected");
      // It falls back to rest, 8 px below the socket's height.
      expect(plug.position.x).toBeCloseTo(114, 0);
      expect(plug.position.y).toBeCloseTo(158.08, 0);
    }
  });

  it("eases the plug out by up to 22 px as the pull grows", () => {
    const { plug } = seated();
    plug.press(326, 150);
    plug.move(251, 160);
    expect(plug.pull).toBeCloseTo(0.5, 10);
    expect(plug.spring.x.target).toBeCloseTo(326 - 11, 10);
    expect(plug.spring.y.target).toBeCloseTo(150.08 + 1.2, 10);
  });

  it("shakes the plug only while the pull is past 0.15 and motion is allowed", () => {
    const shaky = () => 0.9;
    const { plug } = seated({ random: shaky });
    plug.press(326, 150);
    plug.move(326 - 22, 150);
    expect(plug.drawn().x).toBe(plug.spring.x.value);
    plug.move(326 - 75, 150);
    expect(plug.drawn().x).toBeCloseTo(plug.spring.x.value + 0.4 * 0.5 * 3, 10);
    const calm = seated({ random: shaky, reducedMotion: true }).plug;
    calm.press(326, 150);
    calm.move(326 - 75, 150);
    expect(calm.drawn().x).toBe(calm.spring.x.value);
  });

  it("rides with the bobbing socket while seated", () => {
    const { plug, frames } = seated({ tuning: difficultyTable });
    for (let i = 0; i < 40; i++) frames(1);
    expect(Math.abs(plug.socket)).toBeGreaterThan(8);
    expect(plug.spring.y.target).toBeCloseTo(150.08 + plug.socket, 10);
  });
});
