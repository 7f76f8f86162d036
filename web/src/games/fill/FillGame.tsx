// Color it in: paint inside the outline of a speaker or a light bulb; the
// painted share is the value, and it commits once the user stops.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { canvasSurface } from "./canvasSurface";
import { fillCanvasHeight, fillCanvasWidth, outlineNouns, outlinePaths } from "./fillMath";
import { FillRun, type FillSurface } from "./fillRun";
import "./fill.css";

// Where nothing can be drawn, strokes still count as use and cover nothing.
const blankSurface: FillSurface = { dot() {}, stroke() {}, clear() {}, coverage: () => 0 };

export function FillGame({ ctx }: { ctx: LevelContext }) {
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const width = fillCanvasWidth(ctx.bounds.width);
  const path = outlinePaths[ctx.setting] ?? outlinePaths.volume!;
  const noun = outlineNouns[ctx.setting] ?? "outline";

  const game = useGameLoop(
    ctx,
    (canvas: HTMLCanvasElement) => {
      const surface =
        canvasSurface({
          canvas,
          width,
          path,
          pixelRatio: window.devicePixelRatio || 1,
          ink: getComputedStyle(canvas).getPropertyValue("--ink").trim() || "#000000",
        }) ?? blankSurface;
      const run = new FillRun(ctx, surface, (text) => {
        if (valueRef.current) valueRef.current.textContent = text;
      });
      return {
        run,
        // The canvas takes no focus.
        focus: null,
        pointer: {
          start: (point) => run.press(point, performance.now()),
          move: (point) => run.drag(point, performance.now()),
          end: () => run.release(performance.now()),
        },
        space: { width, height: fillCanvasHeight },
        frame: ({ now }) => run.frame(now, fillRef.current),
      };
    },
    [width, path],
  );

  return (
    <div className="fill">
      <Readout valueRef={valueRef} settleRef={fillRef} initial="0" />
      <div className="fill-card">
        <svg className="fill-outline" viewBox="0 0 100 100" preserveAspectRatio="xMidYMid meet" aria-hidden="true">
          <path d={path} fill="none" stroke="currentColor" strokeWidth={1.5} />
        </svg>
        <canvas
          ref={game.element}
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
          onClick={() => game.run.current?.startOver()}
        >
          start over
        </button>
      </div>
    </div>
  );
}
