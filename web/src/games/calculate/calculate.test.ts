import { describe, expect, it } from "vitest";
import { filterAnswer, makeBox, parseAnswer, verdictText } from "./calculate";

describe("makeBox", () => {
  it.each([
    // random draws for a, b, c
    [[0, 0, 0], { a: 2, b: 2, c: 1, volume: 4 }],
    [[0, 0, 0.999], { a: 2, b: 2, c: 25, volume: 100 }],
    [[0.999, 0.999, 0.999], { a: 5, b: 5, c: 4, volume: 100 }],
    [[0.5, 0.25, 0.999], { a: 4, b: 3, c: 8, volume: 96 }],
    [[0.3, 0.8, 0.5], { a: 3, b: 5, c: 4, volume: 60 }],
  ])("draws %j into %j", (draws, box) => {
    const queue = [...draws];
    expect(makeBox(() => queue.shift()!)).toEqual(box);
  });

  it("keeps every volume within 4..100 with edges a, b of 2..5", () => {
    for (let i = 0; i < 4; i++)
      for (let j = 0; j < 4; j++)
        for (const r of [0, 0.5, 0.999]) {
          const queue = [i / 4 + 0.01, j / 4 + 0.01, r];
          const box = makeBox(() => queue.shift()!);
          expect([box.a, box.b]).toEqual([i + 2, j + 2]);
          expect(box.volume).toBeGreaterThanOrEqual(4);
          expect(box.volume).toBeLessThanOrEqual(100);
        }
  });
});

describe("typing and reading the answer", () => {
  it.each([
    ["1a2b3c4", "123"],
    ["  42 ", "42"],
    ["-7", "7"],
    ["4.5", "45"],
    ["٣٤", ""],
    ["00012", "000"],
    ["", ""],
  ])("%j is kept as %j", (typed, kept) => {
    expect(filterAnswer(typed)).toBe(kept);
  });

  it.each([
    ["", null],
    ["42", 42],
    ["007", 7],
    ["150", 100],
    ["999", 100],
    ["0", 0],
  ])("%j gives %s", (text, level) => {
    expect(parseAnswer(text)).toBe(level);
  });
});

describe("verdictText", () => {
  it.each([
    [24, 24, "correct."],
    [26, 24, "close. it was 24."],
    [22, 24, "close. it was 24."],
    [21, 24, "wrong. it was 24. fine."],
    [27, 24, "wrong. it was 24. fine."],
    [100, 100, "correct."],
  ])("answer %s for volume %s: %s", (answer, volume, text) => {
    expect(verdictText(answer, volume)).toBe(text);
  });
});
