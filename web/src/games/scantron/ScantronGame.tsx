// Answer sheet: scribble over the bubbles of a 100-row answer sheet; the
// number of rows with a dark mark is the value, committed once the user stops.
import { useEffect, useRef } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { followPointer } from "../kit/pointer";
import { Readout } from "../kit/Readout";
import { drawSheets } from "./drawSheet";
import { ScantronRun } from "./scantronRun";
import { canvasHeight, canvasWidth, sheetLayout } from "./sheet";
import "./scantron.css";

export function ScantronGame({ ctx }: { ctx: LevelContext }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const run = useRef<ScantronRun | undefined>(undefined);
  const width = canvasWidth(ctx.bounds.width);
  const height = canvasHeight(ctx.bounds.height);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    rootRef.current?.focus({ preventScroll: true });
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const layout = sheetLayout(width, height);
    const g = canvas.getContext("2d");
    const game = new ScantronRun(ctx, layout, {
      draw: (marks) => {
        if (g) drawSheets(g, layout, marks, ratio);
      },
      show: (text) => {
        if (valueRef.current) valueRef.current.textContent = text;
      },
    });
    run.current = game;
    const stopPointer = followPointer(
      canvas,
      {
        start: (point) => game.press(point, performance.now()),
        move: (point) => game.drag(point, performance.now()),
        end: () => game.release(performance.now()),
      },
      { width, height },
    );
    const stopLoop = startFrameLoop(({ now }) => game.frame(now, fillRef.current));
    return () => {
      stopLoop();
      stopPointer();
      game.dispose();
      run.current = undefined;
    };
  }, [ctx, width, height]);

  return (
    <div className="scantron" ref={rootRef} tabIndex={-1}>
      <div className="scantron-head">
        <Readout valueRef={valueRef} settleRef={fillRef} initial="0" />
        <button
          type="button"
          className="pill-button"
          data-variant="quiet"
          onClick={() => run.current?.erase()}
        >
          erase completely
        </button>
      </div>
      <canvas
        ref={canvasRef}
        className="scantron-form"
        aria-label={`Answer sheet. Fill in one row per percent of ${ctx.setting}.`}
        style={{ width: `${width}px`, height: `${height}px` }}
      />
    </div>
  );
}
