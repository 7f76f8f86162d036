// The writing pad of Handwriting: its size on the stage, how the strokes are
// drawn, and how a reading is worded.
import type { Stroke } from "./recognizer";

// The reading is taken this long after the pen is lifted.
export const readingDelayMs = 700;
const penWidth = 3.4;
// Above this confidence a reading is offered as certain.
const confidentAbove = 0.55;
// Room the prompt above and the verdict below the pad take from the stage.
const promptHeight = 44;
const verdictHeight = 56;
const sideMargins = 32;

export function padSize(stage: { width: number; height: number }): { width: number; height: number } {
  return {
    width: Math.max(stage.width - sideMargins, 0),
    height: Math.max(stage.height - promptHeight - verdictHeight, 0),
  };
}

export function guessWording(confidence: number): string {
  return confidence > confidentAbove ? "That looks like" : "That is probably";
}

// Clears the canvas (whose context is scaled to CSS px) and draws every
// stroke; a stroke of one point is a dot as wide as the pen.
export function drawStrokes(
  context: CanvasRenderingContext2D,
  size: { width: number; height: number },
  pixelRatio: number,
  ink: string,
  strokes: Stroke[],
): void {
  context.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
  context.clearRect(0, 0, size.width, size.height);
  context.lineWidth = penWidth;
  context.lineCap = "round";
  context.lineJoin = "round";
  context.strokeStyle = ink;
  context.fillStyle = ink;
  for (const stroke of strokes) {
    const [first, ...rest] = stroke;
    if (!first) continue;
    context.beginPath();
    if (rest.length === 0) {
      context.arc(first.x, first.y, penWidth / 2, 0, Math.PI * 2);
      context.fill();
      continue;
    }
    context.moveTo(first.x, first.y);
    for (const point of rest) context.lineTo(point.x, point.y);
    context.stroke();
  }
}
