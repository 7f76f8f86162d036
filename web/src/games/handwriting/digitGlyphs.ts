// The synthetic digits the recogniser compares against, drawn from lines and
// arcs in a unit box (x to the right, y downwards; angles in degrees with 0
// pointing right and 90 pointing down, so 270 is the top of an arc).

export type GlyphPrimitive =
  | { kind: "line"; points: [number, number][] }
  | { kind: "arc"; cx: number; cy: number; rx: number; ry: number; from: number; to: number };

// Strokes, each a list of primitives drawn without lifting the pen.
export type Glyph = GlyphPrimitive[][];

const line = (...points: [number, number][]): GlyphPrimitive => ({ kind: "line", points });
const arc = (cx: number, cy: number, rx: number, ry: number, from: number, to: number): GlyphPrimitive => ({
  kind: "arc",
  cx,
  cy,
  rx,
  ry,
  from,
  to,
});

// The digits 0 to 9, in order.
export const digitGlyphs: Glyph[] = [
  [[arc(0.5, 0.5, 0.32, 0.46, 270, 630)]],
  [[line([0.3, 0.22], [0.5, 0.06], [0.5, 0.94])]],
  [[arc(0.5, 0.3, 0.31, 0.22, 180, 400), line([0.66, 0.44], [0.14, 0.92], [0.88, 0.92])]],
  [[arc(0.5, 0.28, 0.29, 0.21, 200, 450), arc(0.5, 0.72, 0.31, 0.22, 270, 520)]],
  [[line([0.62, 0.06], [0.12, 0.66], [0.9, 0.66])], [line([0.62, 0.06], [0.62, 0.94])]],
  [[line([0.8, 0.08], [0.26, 0.08], [0.23, 0.45]), arc(0.52, 0.66, 0.3, 0.28, 180, -70)]],
  [[arc(0.5, 0.46, 0.32, 0.4, 300, 90), arc(0.5, 0.72, 0.28, 0.24, 90, 450)]],
  [[line([0.12, 0.08], [0.86, 0.08], [0.36, 0.94])]],
  [[arc(0.5, 0.27, 0.25, 0.21, 90, 450), arc(0.5, 0.72, 0.3, 0.24, 270, 630)]],
  [[arc(0.5, 0.28, 0.28, 0.23, 270, 630), arc(0.48, 0.56, 0.3, 0.38, 310, 110)]],
];

// Other common ways of writing four of the digits.
export const glyphVariants: { name: string; glyph: Glyph }[] = [
  // A plain bar.
  { name: "1", glyph: [[line([0.5, 0.06], [0.5, 0.94])]] },
  // With a cross bar.
  {
    name: "7",
    glyph: [[line([0.12, 0.08], [0.86, 0.08], [0.36, 0.94])], [line([0.32, 0.52], [0.72, 0.46])]],
  },
  // An open four.
  {
    name: "4",
    glyph: [
      [line([0.66, 0.06], [0.14, 0.64], [0.9, 0.64]), line([0.9, 0.64], [0.9, 0.64])],
      [line([0.66, 0.3], [0.66, 0.94])],
    ],
  },
  // A straight tail.
  { name: "9", glyph: [[arc(0.5, 0.28, 0.28, 0.23, 270, 630), line([0.78, 0.28], [0.72, 0.94])]] },
];
