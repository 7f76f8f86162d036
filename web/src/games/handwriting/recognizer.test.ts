import { describe, expect, it } from "vitest";
import { digitGlyphs, glyphVariants, type Glyph } from "./digitGlyphs";
import { handNumber } from "../../../test/handStrokes";
import {
  aspectPenalty,
  classifyDigit,
  cloudDistance,
  cloudMatch,
  digitTemplates,
  gridDistance,
  glyphTemplate,
  groupStrokes,
  makeTemplate,
  occupancyGrid,
  primitivePoints,
  recognizeNumber,
  resample,
  type Point,
  type Stroke,
} from "./recognizer";

// A glyph's own points as pen strokes, scaled into a box of the pad.
function glyphStrokes(glyph: Glyph, left = 0, top = 0, size = 1): Stroke[] {
  return glyph.map((stroke) =>
    stroke.flatMap((primitive) =>
      primitivePoints(primitive, 0).map(({ x, y }) => ({ x: left + x * size, y: top + y * size })),
    ),
  );
}

// Digits written from glyphs, 60 px tall and 40 px apart.
function glyphNumber(digits: string): Stroke[] {
  return [...digits].flatMap((d, i) => glyphStrokes(digitGlyphs[Number(d)], 10 + i * 100, 20, 60));
}

const bar = (x0: number, x1: number): Stroke => [
  { x: x0, y: 0 },
  { x: x1, y: 40 },
];

const allGlyphs = [...digitGlyphs.map((glyph, digit) => ({ name: String(digit), glyph })), ...glyphVariants];

describe("the templates", () => {
  it("are the ten digits in order, then the variants 1, 7, 4 and 9, 32 points each", () => {
    expect(digitTemplates.map((t) => t.name)).toEqual([..."0123456789", "1", "7", "4", "9"]);
    for (const t of digitTemplates) {
      expect(t.points).toHaveLength(32);
      expect(t.grid).toHaveLength(16);
    }
  });

  it.each(allGlyphs.map(({ name, glyph }, i) => [i, name, glyph] as const))(
    "template %i, drawn from its own glyph in the unit box, reads as %s with confidence 1",
    (index, name, glyph) => {
      const read = recognizeNumber(glyphStrokes(glyph));
      expect(read).toEqual({ digits: [name], value: Number(name), confidence: 1 });
      const points = glyph.flatMap((stroke, s) => stroke.flatMap((p) => primitivePoints(p, s)));
      const match = classifyDigit(makeTemplate("input", points), digitTemplates);
      expect(match).toEqual({ name, distance: 0, confidence: 1 });
      expect(glyphTemplate(name, glyph)).toEqual(digitTemplates[index]);
    },
  );
});

describe("the building blocks", () => {
  it.each([
    [
      "a line of three points",
      54,
      {
        kind: "line",
        points: [
          [0, 0],
          [1, 0],
          [1, 1],
        ],
      },
    ],
    ["a full turn", 65, { kind: "arc", cx: 0, cy: 0, rx: 1, ry: 1, from: 270, to: 630 }],
    ["a short arc", 27, { kind: "arc", cx: 0, cy: 0, rx: 1, ry: 1, from: 0, to: 90 }],
    ["an arc drawn backwards", 45, { kind: "arc", cx: 0, cy: 0, rx: 1, ry: 1, from: 180, to: -70 }],
  ] as const)("%s gives %i points", (_, count, primitive) => {
    const points = primitivePoints(primitive as never, 3);
    expect(points).toHaveLength(count);
    expect(points.every((p) => p.stroke === 3)).toBe(true);
  });

  it("places an arc's angles with 0 to the right and 90 downwards", () => {
    const [start, , end] = [
      ...primitivePoints({ kind: "arc", cx: 0.5, cy: 0.5, rx: 0.2, ry: 0.4, from: 0, to: 90 }, 0),
    ].filter((_, i, all) => i === 0 || i === 13 || i === all.length - 1);
    expect(start.x).toBeCloseTo(0.7);
    expect(start.y).toBeCloseTo(0.5);
    expect(end.x).toBeCloseTo(0.5);
    expect(end.y).toBeCloseTo(0.9);
  });

  it("resamples along the pen path and resumes on the next stroke without the jump", () => {
    const points: Point[] = [
      { x: 0, y: 0, stroke: 0 },
      { x: 3, y: 0, stroke: 0 },
      { x: 100, y: 100, stroke: 1 },
      { x: 100, y: 97, stroke: 1 },
    ];
    const out = resample(points, 7);
    expect(out.map((p) => [p.x, p.y, p.stroke])).toEqual([
      [0, 0, 0],
      [1, 0, 0],
      [2, 0, 0],
      [3, 0, 0],
      [100, 99, 1],
      [100, 98, 1],
      [100, 97, 1],
    ]);
    expect(resample([{ x: 5, y: 6, stroke: 0 }], 3)).toEqual([
      { x: 5, y: 6, stroke: 0 },
      { x: 5, y: 6, stroke: 0 },
      { x: 5, y: 6, stroke: 0 },
    ]);
  });

  it("counts points in a 4 x 4 grid over the bounding box", () => {
    const grid = occupancyGrid([
      { x: 10, y: 10, stroke: 0 },
      { x: 20, y: 50, stroke: 0 },
      { x: 13, y: 34, stroke: 0 },
      { x: 19.9, y: 10, stroke: 0 },
    ]);
    const expected = new Array(16).fill(0);
    expected[0] = 0.25;
    expected[15] = 0.25;
    // x at 0.3 of the width, y at 0.6 of the height.
    expected[2 * 4 + 1] = 0.25;
    expected[3] = 0.25;
    expect(grid).toEqual(expected);
    expect(occupancyGrid([])).toEqual(new Array(16).fill(0));
  });

  it("weighs the first cloud match 1 and the last 1/n", () => {
    const a: Point[] = [0, 1, 2, 3].map((x) => ({ x, y: 0, stroke: 0 }));
    const b: Point[] = [0, 1, 2, 3].map((x) => ({ x, y: 2, stroke: 0 }));
    // Every match is 2 long: 2 × (1 + 3/4 + 2/4 + 1/4).
    expect(cloudDistance(a, b, 0)).toBeCloseTo(5);
    expect(cloudDistance(a, b, 2)).toBeCloseTo(5);
  });

  it.each([
    [1, 1, 0],
    [2, 1, 1.5 * Math.log(2)],
    [1, 2, 1.5 * Math.log(2)],
    [0.5, 2, 1.5 * Math.log(4)],
    [8, 1, 2.2],
    [1e-4, 0.6, 2.2],
  ])("an input of aspect %f against a template of %f costs %f", (input, template, penalty) => {
    expect(aspectPenalty(input, template)).toBeCloseTo(penalty, 10);
  });
});

describe("classifyDigit", () => {
  // The distance to every template in full, as the definition reads.
  function fullDistances(input: ReturnType<typeof makeTemplate>) {
    return digitTemplates.map(
      (t) =>
        0.65 * cloudMatch(input.points, t.points) +
        2.4 * gridDistance(input.grid, t.grid) +
        aspectPenalty(input.aspect, t.aspect),
    );
  }

  const inputs = [
    ...["0", "1", "2", "4", "7"].map((d) => [`a hand-written ${d}`, handNumber(d)] as const),
    ["a scribble", [Array.from({ length: 40 }, (_, i) => ({ x: (i * 29) % 50, y: (i * 41) % 80 }))]] as const,
  ];
  it.each(inputs)("finds the nearest template for %s, first on a tie", (_, strokes) => {
    const points = strokes.flatMap((stroke, s) => stroke.map((p) => ({ ...p, stroke: s })));
    const input = makeTemplate("input", points);
    const distances = fullDistances(input);
    const nearest = distances.indexOf(Math.min(...distances));
    expect(classifyDigit(input, digitTemplates)).toEqual({
      name: digitTemplates[nearest].name,
      distance: distances[nearest],
      confidence: Math.max(0, 1 - distances[nearest] / 3),
    });
  });

  it("takes the earlier of two equal templates and answers nothing without templates or points", () => {
    const seven = digitTemplates[7];
    const twin = { ...seven, name: "twin" };
    expect(classifyDigit(seven, [seven, twin])!.name).toBe("7");
    expect(classifyDigit(seven, [twin, seven])!.name).toBe("twin");
    expect(classifyDigit(seven, [])).toBeNull();
    expect(classifyDigit(makeTemplate("empty", []), digitTemplates)).toBeNull();
  });
});

describe("groupStrokes", () => {
  it.each([
    ["two thin bars 12 px apart", 2, [bar(0, 0), bar(12, 12)]],
    ["two thin bars 11.9 px apart", 1, [bar(0, 0), bar(11.9, 11.9)]],
    ["overlapping strokes", 1, [bar(0, 30), bar(10, 20)]],
    // Mean width 40: the gap needed is 18 px.
    ["wide strokes 17 px apart", 1, [bar(0, 40), bar(57, 97)]],
    ["wide strokes 18 px apart", 2, [bar(0, 40), bar(58, 98)]],
  ] satisfies [string, number, Stroke[]][])("%s make %i group(s)", (_, groups, strokes) => {
    expect(groupStrokes(strokes)).toHaveLength(groups);
  });

  it("sorts by the left edge and joins a stroke to the group's right edge so far", () => {
    const late = bar(70, 70);
    const left = bar(0, 50);
    const inner = bar(20, 30);
    expect(groupStrokes([late, inner, left])).toEqual([[left, inner], [late]]);
  });
});

describe("recognizeNumber", () => {
  it.each([
    ["7", 7, ["7"]],
    ["42", 42, ["4", "2"]],
    ["100", 100, ["1", "0", "0"]],
  ])("reads a hand-written %s", (text, value, digits) => {
    const read = recognizeNumber(handNumber(text));
    expect(read).toMatchObject({ value, digits });
  });

  it.each([
    ["100", 100, ["1", "0", "0"]],
    ["150", 100, ["1", "5", "0"]],
    ["1007", 100, ["1", "0", "0"]],
    ["07", 7, ["0", "7"]],
    ["0", 0, ["0"]],
  ])("reads the digits %s as %s", (written, value, digits) => {
    const read = recognizeNumber(glyphNumber(written))!;
    expect(read).toMatchObject({ value, digits });
    expect(read.confidence).toBeGreaterThan(0.95);
  });

  it("gives a number the confidence of its least certain digit", () => {
    const seven = recognizeNumber(handNumber("7"))!;
    const ones = recognizeNumber(glyphNumber("11"))!;
    expect(seven.confidence).toBeLessThan(1);
    const both = recognizeNumber([
      ...handNumber("7"),
      ...glyphNumber("11").map((s) => s.map((p) => ({ ...p, x: p.x + 200 }))),
    ]);
    expect(ones.confidence).toBeCloseTo(1, 9);
    expect(both).toEqual({ digits: ["7", "1", "1"], value: 100, confidence: seven.confidence });
  });

  it("reads a scribble with low confidence", () => {
    const scribble = [Array.from({ length: 60 }, (_, i) => ({ x: 20 + ((i * 37) % 90), y: 30 + ((i * 53) % 70) }))];
    const read = recognizeNumber(scribble)!;
    expect(read.digits).toHaveLength(1);
    expect(read.confidence).toBeLessThan(0.2);
  });

  it("reads nothing from taps alone or from no strokes", () => {
    expect(recognizeNumber([])).toBeNull();
    expect(recognizeNumber([[{ x: 10, y: 10 }], [{ x: 50, y: 10 }]])).toBeNull();
  });

  it("ignores taps beside the written digits", () => {
    const strokes = [[{ x: 400, y: 10 }], ...glyphNumber("4")];
    expect(recognizeNumber(strokes)).toMatchObject({ value: 4, digits: ["4"] });
  });
});
