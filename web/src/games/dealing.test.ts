import { afterEach, describe, expect, it } from "vitest";
import { forcedGameId, gameWeight, nextDealt, pickGame } from "./dealing";
import type { GameDefinition } from "./types";

function game(id: string, weight?: number): GameDefinition {
  const definition: GameDefinition = {
    kind: "level",
    id,
    setting: "volume",
    title: id,
    hint: "",
    Component: () => null,
  };
  if (weight !== undefined) definition.weight = weight;
  return definition;
}

// A random source that returns the given numbers in turn.
function sequence(...values: number[]) {
  let i = 0;
  return () => values[i++ % values.length];
}

describe("gameWeight", () => {
  it.each([
    ["no entry, no own weight", undefined, {}, 1],
    ["own weight", 0.8, {}, 0.8],
    ["own weight 0", 0, {}, 0],
    ["user weight over own", 0, { g: 2 }, 2],
    ["null entry falls back", 0.7, { g: null }, 0.7],
    ["negative", undefined, { g: -1 }, 0],
    ["not a number", undefined, { g: Number.NaN }, 0],
    ["infinite", undefined, { g: Number.POSITIVE_INFINITY }, 0],
    ["text", undefined, { g: "3" }, 0],
    ["user zero", 1, { g: 0 }, 0],
  ])("%s", (_label, own, weights, want) => {
    expect(gameWeight(game("g", own), weights)).toBe(want);
  });
});

describe("pickGame", () => {
  const a = game("a");
  const b = game("b");
  const c = game("c");

  it("returns nothing without an eligible game and the only one at once", () => {
    expect(pickGame([game("x", 0)])).toBeUndefined();
    expect(pickGame([])).toBeUndefined();
    const only = game("only");
    expect(pickGame([only, game("z", 0)], { dealt: ["only"], previous: "only" })).toBe(only);
  });

  it("draws by weight along the candidates", () => {
    const heavy = game("heavy", 2);
    const games = [a, heavy, c]; // total 4: a [0,1), heavy [1,3), c [3,4)
    expect(pickGame(games, { random: () => 0 })).toBe(a);
    expect(pickGame(games, { random: () => 0.25 })).toBe(a);
    expect(pickGame(games, { random: () => 0.26 })).toBe(heavy);
    expect(pickGame(games, { random: () => 0.75 })).toBe(heavy);
    expect(pickGame(games, { random: () => 0.76 })).toBe(c);
    expect(pickGame(games, { random: () => 0.9999999 })).toBe(c);
  });

  it("draws only from games not dealt yet in the cycle", () => {
    expect(pickGame([a, b, c], { dealt: ["a", "b"], random: () => 0 })).toBe(c);
    expect(pickGame([a, b, c], { dealt: ["a"], random: () => 0 })).toBe(b);
  });

  it("leaves out the previous game unless nothing else remains", () => {
    expect(pickGame([a, b, c], { previous: "a", random: () => 0 })).toBe(b);
    expect(pickGame([a, b, c], { dealt: ["a", "b"], previous: "c", random: () => 0 })).toBe(c);
    // Every game dealt: all are candidates again, minus the previous one.
    expect(pickGame([a, b, c], { dealt: ["a", "b", "c"], previous: "a", random: () => 0 })).toBe(b);
  });

  it("follows the user's weights", () => {
    expect(pickGame([a, b], { weights: { a: 0 }, random: () => 0 })).toBe(b);
    expect(pickGame([a, b], { weights: { a: 3 }, random: () => 0.7 })).toBe(a);
    expect(pickGame([a, b], { weights: { a: 3 }, random: () => 0.8 })).toBe(b);
  });
});

describe("nextDealt", () => {
  const games = [game("a"), game("b"), game("c"), game("off", 0)];
  it.each([
    [[], "a", ["a"]],
    [["a"], "b", ["a", "b"]],
    [["a", "b"], "c", []],
    [["a"], "a", ["a"]],
    [["a", "gone", "off"], "b", ["a", "b"]],
    [["a"], "off", ["a"]],
  ])("dealt %j after %s is %j", (dealt, picked, want) => {
    expect(nextDealt(games, picked, dealt)).toEqual(want);
  });

  it("counts the cycle by the user's weights", () => {
    expect(nextDealt(games, "b", ["a"], { c: 0 })).toEqual([]);
  });
});

describe("dealing over cycles", () => {
  it("deals each of three games once per cycle, never twice in a row", () => {
    const games = [game("a"), game("b", 2), game("c", 0.5)];
    const random = sequence(0.1, 0.9, 0.5, 0.3, 0.7, 0.2, 0.99, 0.01);
    let dealt: string[] = [];
    let previous: string | undefined;
    const opened: string[] = [];
    for (let i = 0; i < 30; i++) {
      const picked = pickGame(games, { dealt, previous, random })!;
      opened.push(picked.id);
      dealt = nextDealt(games, picked.id, dealt);
      previous = picked.id;
    }
    for (let cycle = 0; cycle < 10; cycle++) {
      expect(new Set(opened.slice(cycle * 3, cycle * 3 + 3)).size).toBe(3);
    }
    for (let i = 1; i < opened.length; i++) expect(opened[i]).not.toBe(opened[i - 1]);
  });

  it("alternates strictly between two games", () => {
    const games = [game("a"), game("b")];
    for (const r of [0, 0.5, 0.99]) {
      let dealt: string[] = [];
      let previous: string | undefined;
      const opened: string[] = [];
      for (let i = 0; i < 8; i++) {
        const picked = pickGame(games, { dealt, previous, random: () => r })!;
        opened.push(picked.id);
        dealt = nextDealt(games, picked.id, dealt);
        previous = picked.id;
      }
      for (let i = 1; i < opened.length; i++) expect(opened[i]).not.toBe(opened[i - 1]);
    }
  });
});

describe("forcedGameId", () => {
  afterEach(() => window.history.replaceState(null, "", "/"));
  it.each([
    ["/", null],
    ["/?game=volume.fill", "volume.fill"],
    ["/?game=", null],
    ["/?game=volume.change&game=volume.fill", "volume.change"],
    ["/?window=panel&game=mute.runaway", "mute.runaway"],
  ])("address %s forces %s", (address, want) => {
    window.history.replaceState(null, "", address);
    expect(forcedGameId()).toBe(want);
  });
});
