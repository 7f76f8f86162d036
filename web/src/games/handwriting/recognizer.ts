// A small recogniser of handwritten numbers up to three digits. The strokes
// are split into digits by their horizontal position, and each digit is
// compared with the synthetic templates by three measures: a greedy match of
// 32-point clouds, a coarse 4 x 4 occupancy grid and the aspect ratio. Nothing
// is learnt or stored; the templates are made once from lines and arcs.
import { clamp } from "../kit/math";
import { digitGlyphs, glyphVariants, type Glyph, type GlyphPrimitive } from "./digitGlyphs";

export interface Point {
  x: number;
  y: number;
  // The index of the stroke the point belongs to, within one digit.
  stroke: number;
}

// A stroke as the pad records it, in CSS px.
export type Stroke = { x: number; y: number }[];

export interface DigitTemplate {
  name: string;
  // 32 normalised points.
  points: Point[];
  // Width / height of the points before normalising.
  aspect: number;
  // 16 cell fractions, row-major.
  grid: number[];
}

export interface DigitMatch {
  name: string;
  distance: number;
  confidence: number;
}

export interface Recognition {
  // 0..100
  value: number;
  // 0..1: that of the least certain digit.
  confidence: number;
  // The digit names, left to right.
  digits: string[];
}

const cloudPoints = 32;
const gridPoints = 96;
const gridCells = 4;
const cloudWeight = 0.65;
const gridWeight = 2.4;
const aspectWeight = 1.5;
const aspectPenaltyMax = 2.2;
const maxDigits = 3;
// Two groups of strokes at least this far apart (and at least this share of
// the mean stroke width) are two digits.
const minDigitGapPx = 12;
const digitGapShare = 0.45;
// Keeps widths, heights, scales and distances away from zero.
const floor = 1e-4;
const lineSteps = 26;
const minArcSteps = 26;
const arcStepsPerTurn = 64;

export function primitivePoints(primitive: GlyphPrimitive, stroke: number): Point[] {
  const out: Point[] = [];
  if (primitive.kind === "line") {
    const { points } = primitive;
    for (let k = 1; k < points.length; k++) {
      const [x0, y0] = points[k - 1];
      const [x1, y1] = points[k];
      for (let i = 0; i <= lineSteps; i++) {
        const t = i / lineSteps;
        out.push({ x: x0 + (x1 - x0) * t, y: y0 + (y1 - y0) * t, stroke });
      }
    }
    return out;
  }
  const { cx, cy, rx, ry, from, to } = primitive;
  const steps = Math.max(minArcSteps, Math.round((Math.abs(to - from) / 360) * arcStepsPerTurn));
  for (let i = 0; i <= steps; i++) {
    const angle = ((from + ((to - from) * i) / steps) * Math.PI) / 180;
    out.push({ x: cx + Math.cos(angle) * rx, y: cy + Math.sin(angle) * ry, stroke });
  }
  return out;
}

// The pen path only: the jump from one stroke to the next is not counted.
function pathLength(points: Point[]): number {
  let length = 0;
  for (let i = 1; i < points.length; i++) {
    const p = points[i - 1];
    const q = points[i];
    if (p.stroke === q.stroke) length += Math.hypot(q.x - p.x, q.y - p.y);
  }
  return length;
}

// n points evenly spaced along the pen path; the path resumes on the next
// stroke where it left off on the last.
export function resample(points: Point[], n: number): Point[] {
  if (points.length === 0) return [];
  const first = points[0];
  const interval = pathLength(points) / (n - 1);
  if (!Number.isFinite(interval) || interval <= 0) return Array.from({ length: n }, () => ({ ...first }));
  const out: Point[] = [{ ...first }];
  let carried = 0;
  let previous = first;
  let i = 1;
  while (i < points.length && out.length < n) {
    const q = points[i];
    if (previous.stroke !== q.stroke) {
      previous = q;
      i++;
      continue;
    }
    const d = Math.hypot(q.x - previous.x, q.y - previous.y);
    if (carried + d >= interval && d > 0) {
      const t = (interval - carried) / d;
      const added = {
        x: previous.x + t * (q.x - previous.x),
        y: previous.y + t * (q.y - previous.y),
        stroke: q.stroke,
      };
      out.push(added);
      // The next step measures from the new point.
      previous = added;
      carried = 0;
    } else {
      carried += d;
      previous = q;
      i++;
    }
  }
  const last = points[points.length - 1];
  while (out.length < n) out.push({ ...last });
  return out;
}

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

function boundingBox(points: { x: number; y: number }[]): Box {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const { x, y } of points) {
    if (x < left) left = x;
    if (x > right) right = x;
    if (y < top) top = y;
    if (y > bottom) bottom = y;
  }
  return { left, top, width: Math.max(right - left, floor), height: Math.max(bottom - top, floor) };
}

function aspectRatio(points: Point[]): number {
  if (points.length === 0) return 1;
  const { width, height } = boundingBox(points);
  return width / height;
}

// Centred on the centroid and scaled so that the longer side is 1; the shape
// keeps its proportions.
function normalizeCloud(points: Point[]): Point[] {
  if (points.length === 0) return [];
  let sx = 0;
  let sy = 0;
  for (const p of points) {
    sx += p.x;
    sy += p.y;
  }
  const mx = sx / points.length;
  const my = sy / points.length;
  const { width, height } = boundingBox(points);
  const scale = Math.max(width, height, floor);
  return points.map((p) => ({ x: (p.x - mx) / scale, y: (p.y - my) / scale, stroke: p.stroke }));
}

// The share of the points in each cell of a 4 x 4 grid over the bounding box,
// which stretches the shape to a square.
export function occupancyGrid(points: Point[]): number[] {
  const cells = new Array<number>(gridCells * gridCells).fill(0);
  if (points.length === 0) return cells;
  const { left, top, width, height } = boundingBox(points);
  for (const { x, y } of points) {
    const column = Math.min(gridCells - 1, Math.floor(((x - left) / width) * gridCells));
    const row = Math.min(gridCells - 1, Math.floor(((y - top) / height) * gridCells));
    cells[row * gridCells + column] += 1;
  }
  return cells.map((count) => count / points.length);
}

export function gridDistance(a: number[], b: number[]): number {
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum;
}

// Cloud coordinates packed as x0, y0, x1, y1, ...; the templates' are
// packed once.
const packedClouds = new WeakMap<Point[], Float64Array>();
function packed(points: Point[]): Float64Array {
  let coords = packedClouds.get(points);
  if (!coords) {
    coords = new Float64Array(points.length * 2);
    points.forEach((p, i) => {
      coords![2 * i] = p.x;
      coords![2 * i + 1] = p.y;
    });
    packedClouds.set(points, coords);
  }
  return coords;
}

const takenScratch = { marks: new Uint8Array(0) };

// Infinity as soon as the sum passes `bound`: that match cannot be the best.
function packedCloudDistance(a: Float64Array, b: Float64Array, n: number, start: number, bound: number): number {
  if (takenScratch.marks.length < n) takenScratch.marks = new Uint8Array(n);
  const taken = takenScratch.marks;
  taken.fill(0, 0, n);
  let sum = 0;
  let i = start;
  do {
    const px = a[2 * i];
    const py = a[2 * i + 1];
    let best = -1;
    let bestSq = Infinity;
    for (let j = 0; j < n; j++) {
      if (taken[j]) continue;
      const dx = b[2 * j] - px;
      const dy = b[2 * j + 1] - py;
      const sq = dx * dx + dy * dy;
      if (sq < bestSq) {
        bestSq = sq;
        best = j;
      }
    }
    taken[best] = 1;
    sum += (1 - ((i - start + n) % n) / n) * Math.sqrt(bestSq);
    if (sum > bound) return Infinity;
    i = (i + 1) % n;
  } while (i !== start);
  return sum;
}

// Greedy point-cloud match from a[start] on: each point of a takes the
// nearest point of b not yet taken (the first on a tie); earlier matches
// weigh more (1 down to 1/n).
export function cloudDistance(a: Point[], b: Point[], start: number): number {
  return packedCloudDistance(packed(a), packed(b), a.length, start, Infinity);
}

// The best greedy match over √n starting points, in both directions. Runs
// are cut short once they cannot beat the best so far or `bound`; when none
// can beat `bound` the answer is Infinity.
export function cloudMatch(a: Point[], b: Point[], bound = Infinity): number {
  const n = a.length;
  const pa = packed(a);
  const pb = packed(b);
  const step = Math.max(1, Math.floor(Math.sqrt(n)));
  let best = Infinity;
  for (let s = 0; s < n; s += step) {
    best = Math.min(best, packedCloudDistance(pa, pb, n, s, Math.min(best, bound)));
    best = Math.min(best, packedCloudDistance(pb, pa, n, s, Math.min(best, bound)));
  }
  return best;
}

export function makeTemplate(name: string, points: Point[], n = cloudPoints): DigitTemplate {
  return {
    name,
    aspect: aspectRatio(points),
    points: normalizeCloud(resample(points, n)),
    grid: occupancyGrid(resample(points, gridPoints)),
  };
}

export function glyphTemplate(name: string, glyph: Glyph): DigitTemplate {
  const points = glyph.flatMap((stroke, index) => stroke.flatMap((primitive) => primitivePoints(primitive, index)));
  return makeTemplate(name, points, cloudPoints);
}

export const digitTemplates: DigitTemplate[] = [
  ...digitGlyphs.map((glyph, digit) => glyphTemplate(String(digit), glyph)),
  ...glyphVariants.map(({ name, glyph }) => glyphTemplate(name, glyph)),
];

export function aspectPenalty(input: number, template: number): number {
  return Math.min(aspectWeight * Math.abs(Math.log(input / template)), aspectPenaltyMax);
}

function matchConfidence(distance: number): number {
  return Math.max(0, 1 - distance / 3);
}

// The nearest template; the earlier one on a tie.
export function classifyDigit(input: DigitTemplate, templates: DigitTemplate[]): DigitMatch | null {
  if (templates.length === 0 || input.points.length === 0) return null;
  let best: DigitMatch | null = null;
  for (const template of templates) {
    const grid = gridWeight * gridDistance(input.grid, template.grid);
    const aspect = aspectPenalty(input.aspect, template.aspect);
    // A cloud match that alone would put this template behind the best is
    // not finished (with a margin against rounding, so ties are computed).
    const bound: number = best ? ((best.distance - grid - aspect) / cloudWeight) * (1 + 1e-9) + 1e-12 : Infinity;
    if (bound < 0) continue;
    const distance: number = cloudWeight * cloudMatch(input.points, template.points, bound) + grid + aspect;
    if (!best || distance < best.distance) {
      best = { name: template.name, distance, confidence: matchConfidence(distance) };
    }
  }
  return best;
}

// Strokes in groups, left to right: a stroke that starts less than the digit
// gap right of its group's right edge (or overlaps it) belongs to that group.
export function groupStrokes(strokes: Stroke[]): Stroke[][] {
  const spans = strokes.map((stroke) => {
    let min = Infinity;
    let max = -Infinity;
    for (const { x } of stroke) {
      if (x < min) min = x;
      if (x > max) max = x;
    }
    return { stroke, min, max };
  });
  if (spans.length === 0) return [];
  // Array sort is stable: ties keep their order.
  spans.sort((a, b) => a.min - b.min);
  const meanWidth = spans.reduce((sum, s) => sum + (s.max - s.min), 0) / spans.length;
  const gapLimit = Math.max(digitGapShare * meanWidth, minDigitGapPx);
  const groups: { strokes: Stroke[]; right: number }[] = [];
  for (const span of spans) {
    const group = groups.at(-1);
    if (group && span.min - group.right < gapLimit) {
      group.strokes.push(span.stroke);
      group.right = Math.max(group.right, span.max);
    } else {
      groups.push({ strokes: [span.stroke], right: span.max });
    }
  }
  return groups.map((g) => g.strokes);
}

export function recognizeNumber(strokes: Stroke[]): Recognition | null {
  const drawn = strokes.filter((stroke) => stroke.length > 1);
  if (drawn.length === 0) return null;
  const matches: DigitMatch[] = [];
  for (const group of groupStrokes(drawn).slice(0, maxDigits)) {
    const points = group.flatMap((stroke, index) => stroke.map(({ x, y }) => ({ x, y, stroke: index })));
    const match = classifyDigit(makeTemplate("input", points), digitTemplates);
    if (!match) return null;
    matches.push(match);
  }
  const digits = matches.map((m) => m.name);
  return {
    digits,
    confidence: Math.min(...matches.map((m) => m.confidence)),
    value: clamp(Number.parseInt(digits.join(""), 10), 0, 100),
  };
}
