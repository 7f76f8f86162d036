import { describe, expect, it } from "vitest";
import { drawLayout, LayoutDraws, newLayoutBag } from "./layoutBag";
import { layoutKey, layoutNames } from "./tower";

// A random source that answers the given numbers in turn, then repeats the last.
const scripted = (...values: number[]) => {
  let i = 0;
  return () => values[Math.min(i++, values.length - 1)];
};
// Per combination: the size draw, then one draw per name.
const fiveCombinations = () =>
  scripted(0.59, 0, 0.99, 0.6, 0.15, 0.3, 0.45, 0.1, 0.5, 0.7, 0.2, 0.4, 0.99, 0.2, 0.75, 0.01);

describe("newLayoutBag", () => {
  it("holds the seven layouts alone, then five combinations of two (chance 0.6) or three", () => {
    const bag = newLayoutBag(fiveCombinations());
    expect(bag.map(layoutKey)).toEqual([
      ...layoutNames,
      "column+pagoda",
      "bars+gate+wall",
      "wall+pyramid",
      "gate+pagoda",
      "bridge+column",
    ]);
  });

  it("always has twelve entries of one to three known names", () => {
    for (let i = 0; i < 50; i++) {
      const bag = newLayoutBag(Math.random);
      expect(bag).toHaveLength(12);
      for (const choice of bag.slice(7)) {
        expect(choice.length === 2 || choice.length === 3).toBe(true);
        for (const name of choice) expect(layoutNames).toContain(name);
      }
    }
  });
});

describe("drawLayout", () => {
  it("takes one entry out of the bag, never the last key while another is left", () => {
    let bag = newLayoutBag(fiveCombinations());
    let last: string | null = "column";
    const drawn: string[] = [];
    for (let i = 0; i < 12; i++) {
      const next = drawLayout(bag, last, () => 0);
      expect(next.bag).toHaveLength(11 - i);
      drawn.push((last = layoutKey(next.layout)));
      bag = next.bag;
    }
    // Every entry once; "column" skipped at first although it was the first candidate.
    expect([...drawn].sort()).toEqual(newLayoutBag(fiveCombinations()).map(layoutKey).sort());
    expect(drawn.slice(0, 3)).toEqual(["bars", "column", "gate"]);
    for (let i = 1; i < drawn.length; i++) expect(drawn[i]).not.toBe(drawn[i - 1]);
  });

  it("refills an empty bag and draws uniformly among the candidates", () => {
    const { layout, bag } = drawLayout([], "column", scripted(...Array<number>(15).fill(0.5), 0));
    expect(bag).toHaveLength(11);
    expect(layoutKey(layout)).toBe("bars");
  });

  it("draws the last key when nothing else is left", () => {
    const { layout, bag } = drawLayout([["gate"], ["gate"]], "gate", () => 0.7);
    expect(layoutKey(layout)).toBe("gate");
    expect(bag).toEqual([["gate"]]);
  });
});

describe("LayoutDraws", () => {
  it("first avoids what the page's previous game drew first and leaves its own in the page's place", () => {
    const page = { lastFirst: "column" };
    const draws = new LayoutDraws(page, () => 0);
    expect(layoutKey(draws.first())).toBe("bars");
    expect(page.lastFirst).toBe("bars");
    // The next game of the page, with a bag of its own.
    expect(layoutKey(new LayoutDraws(page, () => 0).first())).toBe("column");
    expect(page.lastFirst).toBe("column");
  });

  it("draws later layouts of the same game from its bag, never the one in use, and leaves the page alone", () => {
    const page = { lastFirst: null };
    const draws = new LayoutDraws(page, () => 0);
    const keys = [layoutKey(draws.first())];
    for (let i = 0; i < 4; i++) keys.push(layoutKey(draws.next(["gate"])));
    // "column" came first, so the bag no longer holds it; "gate" is in use.
    expect(keys).toEqual(["column", "bars", "wall", "pyramid", "bridge"]);
    expect(page.lastFirst).toBe("column");
  });
});
