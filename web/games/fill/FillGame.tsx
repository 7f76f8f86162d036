// Color it in: paint inside the outline of a speaker or a light bulb; the
// painted share is the value, and it commits once the user stops.
import { useEffect, useRef } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { clamp, roundHalfUp } from "../kit/math";
import { Readout } from "../kit/Readout";
import { SettleLock } from "../kit/settleLock";
import {
  brushWidth,
  countOpaque,
  coverageToValue,
  fillCanvasHeight,
  fillCanvasWidth,
  fillStrokeSpeedPx,
  outlineNouns,
  outlinePaths,
  outlinePlacement,
  sampleEveryFrames,
  sampleSize,
} from "./fillMath";
import "./fill.css";

interface Run {
  startOver: () => void;
}

export function FillGame({ ctx }: { ctx: LevelContext }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const run = useRef<Run | undefined>(undefined);
  const width = fillCanvasWidth(ctx.bounds.width);
  const path = outlinePaths[ctx.setting] ?? outlinePaths.volume!;
  const noun = outlineNouns[ctx.setting] ?? "outline";

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const { sounds, difficulty } = ctx;
    const ratio = window.devicePixelRatio || 1;
    const backingWidth = Math.round(width * ratio);
    const backingHeight = Math.round(fillCanvasHeight * ratio);
    const place = outlinePlacement(width);
    const outline = typeof Path2D === "function" ? new Path2D(path) : undefined;
    const paint = canvas.getContext("2d");
    const sample = document.createElement("canvas");
    sample.width = sampleSize;
    sample.height = sampleSize;
    const sampler = sample.getContext("2d", { willReadFrequently: true });
    const ink =
      getComputedStyle(canvas).getPropertyValue("--ink").trim() || "#000000";

    // Clears the canvas and clips it to the outline, brush ready.
    const setUpPaint = () => {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
      if (!paint || !outline) return;
      paint.setTransform(ratio, 0, 0, ratio, 0, 0);
      paint.clearRect(0, 0, width, fillCanvasHeight);
      paint.translate(place.x, place.y);
      paint.scale(place.k, place.k);
      paint.clip(outline);
      paint.setTransform(ratio, 0, 0, ratio, 0, 0);
      paint.lineWidth = brushWidth;
      paint.lineCap = "round";
      paint.lineJoin = "round";
      paint.strokeStyle = ink;
      paint.fillStyle = ink;
    };
    setUpPaint();

    let totalArea = 1;
    if (sampler && outline && width > 0) {
      sampler.setTransform(sampleSize / width, 0, 0, sampleSize / fillCanvasHeight, 0, 0);
      sampler.translate(place.x, place.y);
      sampler.scale(place.k, place.k);
      sampler.fillStyle = "#000000";
      sampler.fill(outline);
      totalArea = Math.max(1, countOpaque(sampler.getImageData(0, 0, sampleSize, sampleSize).data));
    }

    let best = 0;
    let painting = false;
    let last: { x: number; y: number } | undefined;
    let frame = 0;
    let speed = 0;
    let shown = "0";
    if (valueRef.current) valueRef.current.textContent = shown;
    let capturedId: number | undefined;

    const settle = new SettleLock({
      settleMs: difficulty.paintSettleMs,
      sounds,
      lockedBar: "full",
      onLock: () => sounds.static(0),
      onCommit: () => ctx.commit(clamp(best, 0, 100)),
    });

    const toCanvas = (event: PointerEvent) => {
      const rect = canvas.getBoundingClientRect();
      return {
        x: ((event.clientX - rect.left) / (rect.width || 1)) * width,
        y: ((event.clientY - rect.top) / (rect.height || 1)) * fillCanvasHeight,
      };
    };

    const dot = (point: { x: number; y: number }) => {
      if (!paint) return;
      paint.beginPath();
      paint.arc(point.x, point.y, brushWidth / 2, 0, Math.PI * 2);
      paint.fill();
    };

    const stroke = (from: { x: number; y: number }, to: { x: number; y: number }) => {
      if (!paint) return;
      paint.beginPath();
      paint.moveTo(from.x, from.y);
      paint.lineTo(to.x, to.y);
      paint.stroke();
    };

    const onDown = (event: PointerEvent) => {
      if (settle.locked) return;
      try {
        canvas.setPointerCapture(event.pointerId);
        capturedId = event.pointerId;
      } catch {
        capturedId = undefined;
      }
      painting = true;
      last = toCanvas(event);
      dot(last);
      settle.input(performance.now());
    };

    const onMove = (event: PointerEvent) => {
      if (!painting || settle.locked) return;
      const point = toCanvas(event);
      const from = last ?? point;
      speed = Math.min(1, Math.hypot(point.x - from.x, point.y - from.y) / fillStrokeSpeedPx);
      stroke(from, point);
      last = point;
      settle.input(performance.now());
    };

    const onUp = (event: PointerEvent) => {
      if (!painting) return;
      painting = false;
      last = undefined;
      speed = 0;
      if (capturedId !== undefined && canvas.hasPointerCapture?.(event.pointerId)) {
        canvas.releasePointerCapture(event.pointerId);
      }
      capturedId = undefined;
      settle.input(performance.now());
    };

    canvas.addEventListener("pointerdown", onDown);
    canvas.addEventListener("pointermove", onMove);
    canvas.addEventListener("pointerup", onUp);
    canvas.addEventListener("pointercancel", onUp);

    const sampleCoverage = () => {
      if (!sampler || width <= 0) return 0;
      sampler.setTransform(1, 0, 0, 1, 0, 0);
      sampler.clearRect(0, 0, sampleSize, sampleSize);
      sampler.drawImage(canvas, 0, 0, sampleSize, sampleSize);
      const count = countOpaque(sampler.getImageData(0, 0, sampleSize, sampleSize).data);
      return coverageToValue(count / totalArea);
    };

    const stop = startFrameLoop(({ now }) => {
      frame += 1;
      if (frame % sampleEveryFrames === 0 && !settle.locked) {
        const v = sampleCoverage();
        if (v > best) {
          best = v;
          ctx.preview(v);
        }
      }
      speed *= 0.86;
      sounds.static(painting ? 0.14 + 0.5 * speed : 0);
      const text = String(roundHalfUp(clamp(best, 0, 100)));
      if (text !== shown && valueRef.current) {
        valueRef.current.textContent = text;
        shown = text;
      }
      settle.frame(now, painting, fillRef.current);
    });

    run.current = {
      startOver: () => {
        if (settle.locked) return;
        setUpPaint();
        best = 0;
        settle.reset();
        ctx.preview(0);
        sounds.play("detach", { gain: 0.5 });
      },
    };

    return () => {
      stop();
      settle.dispose();
      sounds.static(0);
      canvas.removeEventListener("pointerdown", onDown);
      canvas.removeEventListener("pointermove", onMove);
      canvas.removeEventListener("pointerup", onUp);
      canvas.removeEventListener("pointercancel", onUp);
      run.current = undefined;
    };
  }, [ctx, width, path]);

  return (
    <div className="fill">
      <Readout valueRef={valueRef} settleRef={fillRef} initial="0" />
      <div className="fill-card">
        <svg
          className="fill-outline"
          viewBox="0 0 100 100"
          preserveAspectRatio="xMidYMid meet"
          aria-hidden="true"
        >
          <path d={path} fill="none" stroke="currentColor" strokeWidth={1.5} />
        </svg>
        <canvas
          ref={canvasRef}
          className="fill-canvas"
          aria-label={`Color in the ${noun}`}
          style={{ width: `${width}px`, height: `${fillCanvasHeight}px` }}
        />
      </div>
      <div className="fill-foot">
        <button
          type="button"
          className="pill-button"
          data-variant="quiet"
          onClick={() => run.current?.startOver()}
        >
          start over
        </button>
      </div>
    </div>
  );
}
