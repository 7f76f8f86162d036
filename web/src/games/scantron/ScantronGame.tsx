// Answer sheet: scribble over the bubbles of a 100-row answer sheet; the
// number of rows with a dark mark is the value, committed once the user stops.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { drawSheets } from "./drawSheet";
import { ScantronRun } from "./scantronRun";
import { canvasHeight, canvasWidth, sheetLayout } from "./sheet";
import "./scantron.css";

export function ScantronGame({ ctx }: { ctx: LevelContext }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const width = canvasWidth(ctx.bounds.width);
  const height = canvasHeight(ctx.bounds.height);

  const game = useGameLoop(
    ctx,
    (canvas: HTMLCanvasElement) => {
      const ratio = window.devicePixelRatio || 1;
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      const layout = sheetLayout(width, height);
      const g = canvas.getContext("2d");
      const run = new ScantronRun(ctx, layout, {
        draw: (marks) => {
          if (g) drawSheets(g, layout, marks, ratio);
        },
        show: (text) => {
          if (valueRef.current) valueRef.current.textContent = text;
        },
      });
      return {
        run,
        focus: rootRef.current,
        pointer: {
          start: (point) => run.press(point, performance.now()),
          move: (point) => run.drag(point, performance.now()),
          end: () => run.release(performance.now()),
        },
        space: { width, height },
        frame: ({ now }) => run.frame(now, fillRef.current),
      };
    },
    [width, height],
  );

  return (
    <div className="scantron" ref={rootRef} tabIndex={-1}>
      <div className="scantron-head">
        <Readout valueRef={valueRef} settleRef={fillRef} initial="0" />
        <button type="button" className="pill-button" data-variant="quiet" onClick={() => game.run.current?.erase()}>
          erase completely
        </button>
      </div>
      <canvas
        ref={game.element}
        className="scantron-form"
        aria-label={`Answer sheet. Fill in one row per percent of ${ctx.setting}.`}
        style={{ width: `${width}px`, height: `${height}px` }}
      />
    </div>
  );
}
