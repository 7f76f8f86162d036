// Color it in's canvas: paint clipped to the outline, and the painted share
// measured on a small sample canvas.
import type { Point } from "../kit/rope";
import type { FillSurface } from "./fillRun";
import { brushWidth, countOpaque, fillCanvasHeight, outlinePlacement, sampleSize } from "./fillMath";

export interface CanvasSurfaceOptions {
  canvas: HTMLCanvasElement;
  // CSS px; the height is fixed.
  width: number;
  // The outline's path data in its 100 x 100 box.
  path: string;
  pixelRatio: number;
  ink: string;
}

// Null where the platform cannot draw (no 2D context or no Path2D); the
// canvas is sized either way.
export function canvasSurface(options: CanvasSurfaceOptions): FillSurface | null {
  const { canvas, width, path, pixelRatio, ink } = options;
  // Setting the backing store's size also empties it.
  const resize = () => {
    canvas.width = Math.round(width * pixelRatio);
    canvas.height = Math.round(fillCanvasHeight * pixelRatio);
  };
  resize();
  const paint = canvas.getContext("2d");
  const sample = document.createElement("canvas");
  sample.width = sampleSize;
  sample.height = sampleSize;
  const sampler = sample.getContext("2d", { willReadFrequently: true });
  if (!paint || !sampler || typeof Path2D !== "function") return null;
  const outline = new Path2D(path);
  const place = outlinePlacement(width);

  const clear = () => {
    resize();
    paint.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
    paint.clearRect(0, 0, width, fillCanvasHeight);
    paint.translate(place.x, place.y);
    paint.scale(place.k, place.k);
    paint.clip(outline);
    paint.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
    paint.lineWidth = brushWidth;
    paint.lineCap = "round";
    paint.lineJoin = "round";
    paint.strokeStyle = ink;
    paint.fillStyle = ink;
  };
  clear();

  const opaqueSamples = () => countOpaque(sampler.getImageData(0, 0, sampleSize, sampleSize).data);
  let totalArea = 1;
  if (width > 0) {
    sampler.setTransform(sampleSize / width, 0, 0, sampleSize / fillCanvasHeight, 0, 0);
    sampler.translate(place.x, place.y);
    sampler.scale(place.k, place.k);
    sampler.fillStyle = "#000000";
    sampler.fill(outline);
    totalArea = Math.max(1, opaqueSamples());
  }

  return {
    clear,
    dot: (point: Point) => {
      paint.beginPath();
      paint.arc(point.x, point.y, brushWidth / 2, 0, Math.PI * 2);
      paint.fill();
    },
    stroke: (from: Point, to: Point) => {
      paint.beginPath();
      paint.moveTo(from.x, from.y);
      paint.lineTo(to.x, to.y);
      paint.stroke();
    },
    coverage: () => {
      if (width <= 0) return 0;
      sampler.setTransform(1, 0, 0, 1, 0, 0);
      sampler.clearRect(0, 0, sampleSize, sampleSize);
      sampler.drawImage(canvas, 0, 0, sampleSize, sampleSize);
      return opaqueSamples() / totalArea;
    },
  };
}
