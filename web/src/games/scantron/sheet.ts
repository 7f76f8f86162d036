// The answer sheet's geometry and marking rules: 100 rows of five bubbles on
// two pages side by side, each bubble empty, lightly or darkly marked.
import type { Point } from "../kit/rope";

const rowCount = 100;
export const bubblesPerRow = 5;
export const rowsPerSheet = 50;

export const Mark = { Empty: 0, Light: 1, Dark: 2 } as const;
export type Mark = (typeof Mark)[keyof typeof Mark];

export type Marks = Uint8Array;

export function emptyMarks(): Marks {
  return new Uint8Array(rowCount * bubblesPerRow);
}

export function cellIndex(row: number, bubble: number): number {
  return row * bubblesPerRow + bubble;
}

// The stage leaves this much room around the canvas.
export const canvasWidth = (stageWidth: number) => Math.max(stageWidth - 16, 0);
export const canvasHeight = (stageHeight: number) => Math.max(stageHeight - 96, 0);

const sheetGap = 8;
export const headerHeight = 17;
export const firstRowTop = 21;
export const bubbleLeft = 17;
const bubbleGap = 3;
export const bubbleHeight = 3.6;
// How much of the gap after a bubble still hits it.
const gapHitShare = 0.6;

export interface SheetLayout {
  width: number;
  height: number;
  sheetWidth: number;
  sheetX: [number, number];
  rowHeight: number;
  pitch: number;
  bubbleWidth: number;
}

export function sheetLayout(width: number, height: number): SheetLayout {
  const sheetWidth = (width - sheetGap) / 2;
  const pitch = (sheetWidth - bubbleLeft - 7) / bubblesPerRow;
  return {
    width,
    height,
    sheetWidth,
    sheetX: [0, sheetWidth + sheetGap],
    rowHeight: (height - headerHeight - 8) / rowsPerSheet,
    pitch,
    bubbleWidth: pitch - bubbleGap,
  };
}

// The bubble under a point of the canvas, or null. Any height within the
// row counts; the last part of the gap after a bubble does not.
export function hitBubble(x: number, y: number, layout: SheetLayout): { row: number; bubble: number } | null {
  for (const sheet of [0, 1]) {
    const dx = x - layout.sheetX[sheet] - bubbleLeft;
    const dy = y - firstRowTop;
    if (dx < 0 || dy < 0) continue;
    const row = Math.floor(dy / layout.rowHeight);
    if (row >= rowsPerSheet) continue;
    const pitch = layout.bubbleWidth + bubbleGap;
    const column = Math.floor(dx / pitch);
    if (column < 0 || column >= bubblesPerRow) continue;
    if (dx - column * pitch > layout.bubbleWidth + gapHitShare * bubbleGap) continue;
    return { row: sheet * rowsPerSheet + row, bubble: column };
  }
  return null;
}

// A pass over a bubble: marks darken; an empty bubble sometimes takes only a
// light mark first.
export function markBubble(state: Mark, lightChance: number, random: () => number): Mark {
  if (state !== Mark.Empty) return Mark.Dark;
  return random() < lightChance ? Mark.Light : Mark.Dark;
}

// The points from `from` to `to`, at most `step` apart (the start excluded).
export function interpolateStroke(from: Point, to: Point, step: number): Point[] {
  const n = Math.max(1, Math.ceil(Math.hypot(to.x - from.x, to.y - from.y) / Math.max(step, 0.5)));
  const points: Point[] = [];
  for (let i = 1; i <= n; i++) {
    points.push({ x: from.x + ((to.x - from.x) * i) / n, y: from.y + ((to.y - from.y) * i) / n });
  }
  return points;
}

// The rows holding at least one dark mark.
export function countMarkedRows(marks: Marks): number {
  let rows = 0;
  for (let row = 0; row < rowCount; row++) {
    for (let bubble = 0; bubble < bubblesPerRow; bubble++) {
      if (marks[cellIndex(row, bubble)] === Mark.Dark) {
        rows += 1;
        break;
      }
    }
  }
  return rows;
}
