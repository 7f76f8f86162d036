// Hand-made pen strokes in pad px for tests and benchmarks: polylines and
// arcs in a digit's own box, placed and sized like a user's writing, with a
// little wobble so that they are not the templates' own points.
import type { Stroke } from "../src/games/handwriting/recognizer";

type Pen = { x: number; y: number };

// A digit box: left, top and size in px; shapes in the box's 0..1 units.
interface DigitBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

// A repeatable wobble of up to `amount` px.
function wobble(i: number, amount: number): number {
  return Math.sin(i * 2.3 + 0.7) * amount;
}

function place(box: DigitBox, x: number, y: number, i: number, amount: number): Pen {
  return { x: box.left + x * box.width + wobble(i, amount), y: box.top + y * box.height + wobble(i + 5, amount) };
}

// A pen line through the given unit points, `steps` samples per leg.
function penLine(box: DigitBox, points: [number, number][], steps = 10, amount = 0.8): Stroke {
  const out: Stroke = [];
  for (let k = 1; k < points.length; k++) {
    const [x0, y0] = points[k - 1];
    const [x1, y1] = points[k];
    for (let i = k === 1 ? 0 : 1; i <= steps; i++) {
      const t = i / steps;
      out.push(place(box, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, out.length, amount));
    }
  }
  return out;
}

// A pen arc in unit coordinates; angles in degrees, 0 right, 90 down.
function penArc(
  box: DigitBox,
  cx: number,
  cy: number,
  rx: number,
  ry: number,
  from: number,
  to: number,
  steps = 24,
  amount = 0.8,
): Stroke {
  return Array.from({ length: steps + 1 }, (_, i) => {
    const a = ((from + ((to - from) * i) / steps) * Math.PI) / 180;
    return place(box, cx + Math.cos(a) * rx, cy + Math.sin(a) * ry, i, amount);
  });
}

// The digits as a user might write them in a box.
const handDigits: Record<string, (box: DigitBox) => Stroke[]> = {
  "0": (box) => [penArc(box, 0.5, 0.5, 0.45, 0.48, 260, 630, 30)],
  "1": (box) => [
    penLine(box, [
      [0.2, 0.2],
      [0.55, 0.02],
      [0.5, 1],
    ]),
  ],
  "2": (box) => [
    [
      ...penArc(box, 0.5, 0.3, 0.4, 0.28, 190, 390, 14),
      ...penLine(
        box,
        [
          [0.8, 0.45],
          [0.05, 0.98],
          [0.95, 0.96],
        ],
        8,
      ),
    ],
  ],
  "4": (box) => [
    penLine(box, [
      [0.65, 0],
      [0.05, 0.65],
      [0.95, 0.62],
    ]),
    penLine(box, [
      [0.66, 0.05],
      [0.62, 1],
    ]),
  ],
  "7": (box) => [
    penLine(box, [
      [0.05, 0.05],
      [0.95, 0.08],
      [0.35, 1],
    ]),
  ],
};

// A number written digit by digit from the left, each digit `width` px wide
// with `gap` px between them.
export function handNumber(text: string, left = 20, top = 30, width = 40, height = 70, gap = 22): Stroke[] {
  return [...text].flatMap((digit, i) => handDigits[digit]({ left: left + i * (width + gap), top, width, height }));
}
