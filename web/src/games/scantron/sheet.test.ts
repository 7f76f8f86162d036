import { describe, expect, it } from "vitest";
import {
  canvasHeight,
  canvasWidth,
  cellIndex,
  countMarkedRows,
  emptyMarks,
  hitBubble,
  interpolateStroke,
  Mark,
  markBubble,
  sheetLayout,
} from "./sheet";

// The panel's stage: 380 x 268 gives a 364 x 172 canvas.
const layout = sheetLayout(canvasWidth(380), canvasHeight(268));

describe("sheet layout", () => {
  it("splits the canvas into two sheets of 50 rows and five bubble columns", () => {
    expect([canvasWidth(380), canvasHeight(268), canvasWidth(10), canvasHeight(50)]).toEqual([364, 172, 0, 0]);
    expect(layout.sheetWidth).toBe(178);
    expect(layout.sheetX).toEqual([0, 186]);
    expect(layout.rowHeight).toBeCloseTo((172 - 25) / 50, 12);
    expect(layout.pitch).toBeCloseTo(154 / 5, 12);
    expect(layout.bubbleWidth).toBeCloseTo(154 / 5 - 3, 12);
  });
});

describe("hitBubble", () => {
  const { rowHeight: h, pitch: f, bubbleWidth: w } = layout;
  it.each([
    ["the first bubble of row 1", 17, 21, { row: 0, bubble: 0 }],
    ["just left of the bubbles", 16.9, 30, null],
    ["above the first row", 40, 20.9, null],
    ["the top edge of a row", 17 + 2 * f + 1, 21 + 7 * h + 0.01, { row: 7, bubble: 2 }],
    ["the bottom edge of a row", 17 + 2 * f + 1, 21 + 8 * h - 0.01, { row: 7, bubble: 2 }],
    ["the last row of the front", 17 + 4 * f + 1, 21 + 49.5 * h, { row: 49, bubble: 4 }],
    ["below the last row", 30, 21 + 50 * h + 0.01, null],
    ["the first 60 % of the gap after bubble A", 17 + w + 1.79, 40, { row: Math.floor(19 / h), bubble: 0 }],
    ["the last 40 % of the gap after bubble A", 17 + w + 1.81, 40, null],
    ["right of bubble E", 17 + 4 * f + w + 1.81, 40, null],
    ["the sixth column's place", 17 + 5 * f + 0.5, 40, null],
    ["the gap between the sheets", 182, 40, null],
    ["the first bubble of the back", 186 + 17, 21, { row: 50, bubble: 0 }],
    ["the last bubble of the back", 186 + 17 + 4 * f + w, 21 + 49.99 * h, { row: 99, bubble: 4 }],
  ])("%s", (_, x, y, want) => {
    expect(hitBubble(x, y, layout)).toEqual(want);
  });
});

describe("markBubble", () => {
  it.each([
    [Mark.Empty, 0.119, Mark.Light],
    [Mark.Empty, 0.12, Mark.Dark],
    [Mark.Empty, 0.9, Mark.Dark],
    [Mark.Light, 0, Mark.Dark],
    [Mark.Light, 0.9, Mark.Dark],
    [Mark.Dark, 0, Mark.Dark],
  ])("a pass over %s with random %s leaves %s", (state, r, want) => {
    expect(markBubble(state, 0.12, () => r)).toBe(want);
  });
});

describe("interpolateStroke", () => {
  it.each([
    ["a long stroke in equal steps", { x: 0, y: 0 }, { x: 0, y: 10 }, 3, [2.5, 5, 7.5, 10]],
    ["a short stroke as its end point", { x: 0, y: 0 }, { x: 0, y: 1 }, 3, [1]],
    ["no movement as its end point", { x: 4, y: 4 }, { x: 4, y: 4 }, 3, [4]],
    ["a step below 0.5 as 0.5", { x: 0, y: 0 }, { x: 0, y: 1 }, 0.1, [0.5, 1]],
  ])("gives %s", (_, from, to, step, ys) => {
    const points = interpolateStroke(from, to, step);
    expect(points.map((p) => p.y)).toEqual(ys);
    expect(points.every((p) => p.x === to.x)).toBe(true);
  });
});

describe("countMarkedRows", () => {
  const marked = (cells: [number, number, number][]) => {
    const marks = emptyMarks();
    for (const [row, bubble, mark] of cells) marks[cellIndex(row, bubble)] = mark;
    return countMarkedRows(marks);
  };
  it.each([
    ["nothing", [], 0],
    ["one dark bubble", [[3, 2, Mark.Dark]], 1],
    [
      "only light marks",
      [
        [3, 2, Mark.Light],
        [4, 0, Mark.Light],
      ],
      0,
    ],
    [
      "two dark bubbles of one row once",
      [
        [3, 0, Mark.Dark],
        [3, 4, Mark.Dark],
      ],
      1,
    ],
    [
      "rows on both pages",
      [
        [0, 0, Mark.Dark],
        [49, 1, Mark.Dark],
        [50, 2, Mark.Dark],
        [99, 4, Mark.Dark],
      ],
      4,
    ],
  ] as [string, [number, number, number][], number][])("counts %s", (_, cells, want) => {
    expect(marked(cells)).toBe(want);
  });

  it("counts at most 100 rows when every bubble is dark", () => {
    expect(countMarkedRows(emptyMarks().fill(Mark.Dark))).toBe(100);
    expect(cellIndex(99, 4)).toBe(499);
  });
});
