// Handwriting: the user writes the wanted volume on a pad; shortly after the
// pen is lifted the number is read and offered, and "sure" commits it.
import { useEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import { followPointer } from "../kit/pointer";
import { drawStrokes, guessWording, padSize, readingDelayMs } from "./pad";
import { recognizeNumber, type Recognition, type Stroke } from "./recognizer";
import "./handwriting.css";

export function HandwritingGame({ ctx }: { ctx: LevelContext }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const strokes = useRef<Stroke[]>([]);
  const open = useRef<Stroke | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const redraw = useRef<() => void>(() => {});
  const committed = useRef(false);
  const [written, setWritten] = useState(false);
  const [guess, setGuess] = useState<Recognition | null>(null);
  const { width, height } = padSize(ctx.bounds);

  const cancelReading = () => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  };

  useEffect(() => {
    rootRef.current?.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const pixelRatio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * pixelRatio);
    canvas.height = Math.round(height * pixelRatio);
    const context = canvas.getContext("2d");
    redraw.current = () => {
      if (!context) return;
      const ink = getComputedStyle(canvas).getPropertyValue("--ink").trim() || "#000000";
      const all = open.current ? [...strokes.current, open.current] : strokes.current;
      drawStrokes(context, { width, height }, pixelRatio, ink, all);
    };
    redraw.current();
    const stopPointer = followPointer(
      canvas,
      {
        start: (point) => {
          if (committed.current) return false;
          cancelReading();
          setGuess(null);
          open.current = [point];
          setWritten(true);
          redraw.current();
        },
        move: (point) => {
          if (!open.current) return;
          open.current.push(point);
          redraw.current();
        },
        end: () => {
          if (!open.current) return;
          strokes.current.push(open.current);
          open.current = null;
          redraw.current();
          ctx.sounds.play("tick", { gain: 0.4 });
          cancelReading();
          timer.current = setTimeout(() => {
            timer.current = undefined;
            setGuess(recognizeNumber(strokes.current));
          }, readingDelayMs);
        },
      },
      { width, height },
    );
    return () => {
      stopPointer();
      cancelReading();
      redraw.current = () => {};
    };
  }, [ctx, width, height]);

  const wipe = () => {
    cancelReading();
    strokes.current = [];
    open.current = null;
    setGuess(null);
    setWritten(false);
    redraw.current();
  };

  const sure = () => {
    if (!guess || committed.current) return;
    committed.current = true;
    ctx.sounds.play("lock");
    ctx.commit(guess.value);
  };

  return (
    <div className="handwriting" ref={rootRef} tabIndex={-1}>
      <div className="handwriting-prompt">
        <span className="handwriting-question">How loud?</span>
        {/* Always laid out, only hidden while it is not offered: the row keeps
            its height, so the pad never moves under the pen. */}
        <button
          type="button"
          className="pill-button"
          data-variant="quiet"
          style={written && !guess ? undefined : { visibility: "hidden" }}
          onClick={wipe}
        >
          clear
        </button>
      </div>
      <div className="handwriting-pad field" style={{ height: `${height}px` }}>
        <div className="handwriting-guides" aria-hidden="true">
          <span />
          <span data-baseline="true" />
        </div>
        <canvas ref={canvasRef} className="handwriting-canvas" />
        {written ? null : <span className="handwriting-placeholder legend">write a number</span>}
      </div>
      {guess ? (
        <div className="handwriting-verdict">
          <span className="handwriting-guess">
            {guessWording(guess.confidence)} <b>{guess.value}</b>.
          </span>
          <span className="handwriting-actions">
            <button type="button" className="pill-button" data-variant="primary" onClick={sure}>
              sure
            </button>
            <button type="button" className="pill-button" data-variant="quiet" onClick={wipe}>
              absolutely not
            </button>
          </span>
        </div>
      ) : null}
    </div>
  );
}
