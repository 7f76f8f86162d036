// Color it in: paint inside the outline of a speaker or a light bulb; the
// painted share is the value, and it commits once the user stops.
import { useEffect, useRef } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { followPointer } from "../kit/pointer";
import { Readout } from "../kit/Readout";
import { canvasSurface } from "./canvasSurface";
import { fillCanvasHeight, fillCanvasWidth, outlineNouns, outlinePaths } from "./fillMath";
import { FillRun, type FillSurface } from "./fillRun";
import "./fill.css";

// Where nothing can be drawn, strokes still count as use and cover nothing.
const blankSurface: FillSurface = { dot() {}, stroke() {}, clear() {}, coverage: () => 0 };

export function FillGame({ ctx }: { ctx: LevelContext }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const run = useRef<FillRun | undefined>(undefined);
  const width = fillCanvasWidth(ctx.bounds.width);
  const path = outlinePaths[ctx.setting] ?? outlinePaths.volume!;
  const noun = outlineNouns[ctx.setting] ?? "outline";

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const surface =
      canvasSurface({
        canvas,
        width,
        path,
        pixelRatio: window.devicePixelRatio || 1,
        ink: getComputedStyle(canvas).getPropertyValue("--ink").trim() || "#000000",
      }) ?? blankSurface;
    const game = new FillRun(ctx, surface, (text) => {
      if (valueRef.current) valueRef.current.textContent = text;
    });
    run.current = game;
    const stopPointer = followPointer(
      canvas,
      {
        start: (point) => game.press(point, performance.now()),
        move: (point) => game.drag(point, performance.now()),
        end: () => game.release(performance.now()),
      },
      { width, height: fillCanvasHeight },
    );
    const stopLoop = startFrameLoop(({ now }) => game.frame(now, fillRef.current));
    return () => {
      stopLoop();
      stopPointer();
      game.dispose();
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
