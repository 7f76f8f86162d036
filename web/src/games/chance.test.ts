import { afterEach, describe, expect, it, vi } from "vitest";
import { openingChances, seededChance } from "./chance";

const draws = (random: () => number, count = 5) => Array.from({ length: count }, () => random());

afterEach(() => vi.restoreAllMocks());

describe("seededChance", () => {
  it("gives the same numbers in [0, 1) from the same seed, other numbers from another", () => {
    const numbers = draws(seededChance(3), 200);
    expect(draws(seededChance(3), 200)).toEqual(numbers);
    expect(numbers.every((n) => n >= 0 && n < 1)).toBe(true);
    expect(new Set(numbers).size).toBe(200);
    expect(draws(seededChance(4))).not.toEqual(numbers.slice(0, 5));
  });
});

describe("openingChances", () => {
  it.each([
    ["?seed=42", 42],
    ["?game=volume.calc&seed=0", 0],
  ])("%s: a fresh generator with the seed for each source", (search, seed) => {
    const expected = draws(seededChance(seed));
    const chances = openingChances(search);
    expect(draws(chances())).toEqual(expected);
    expect(draws(chances())).toEqual(expected);
  });

  it.each(["", "?game=volume.calc", "?seed=", "?seed=-1", "?seed=1.5", "?seed=two", "?seed=12345678901"])(
    "%s: the page's own randomness",
    (search) => {
      const random = vi.spyOn(Math, "random").mockReturnValue(0.125);
      expect(draws(openingChances(search)(), 3)).toEqual([0.125, 0.125, 0.125]);
      expect(random).toHaveBeenCalledTimes(3);
    },
  );
});
