// Sideways: a vertical slider moved by dragging left and right, and which way
// a drag to the right moves it flips every so often.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { directionLegend, handleRisePx, SidewaysRun } from "./sideways";
import "./sideways.css";

const fillScale = (value: number) => `scaleY(${value / 100})`;
const handleRise = (value: number) => `translateY(${((-value / 100) * handleRisePx).toFixed(2)}px)`;

export function SidewaysGame({ ctx }: { ctx: LevelContext }) {
  const trackRef = useRef<HTMLDivElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);
  const handleRef = useRef<HTMLDivElement>(null);
  const legendRef = useRef<HTMLSpanElement>(null);

  const game = useGameLoop(ctx, () => {
    const run = new SidewaysRun(
      ctx,
      {
        value: (rounded) => {
          if (valueRef.current) valueRef.current.textContent = String(rounded);
          if (fillRef.current) fillRef.current.style.transform = fillScale(rounded);
          if (handleRef.current) handleRef.current.style.transform = handleRise(rounded);
          trackRef.current?.setAttribute("aria-valuenow", String(rounded));
        },
        direction: (direction) => {
          if (legendRef.current) legendRef.current.textContent = directionLegend(direction);
        },
      },
      performance.now(),
    );
    return {
      run,
      focus: trackRef.current,
      pointer: {
        start: (point) => run.press(point.x, performance.now()),
        move: (point) => run.drag(point.x, performance.now()),
        end: () => run.release(performance.now()),
      },
      frame: ({ now }) => run.frame(now, barRef.current),
    };
  });

  return (
    <div className="sideways" ref={game.element}>
      <Readout valueRef={valueRef} settleRef={barRef} initial={String(ctx.initial)} />
      <div className="sideways-rig">
        <div
          ref={trackRef}
          className="sideways-track field"
          role="slider"
          tabIndex={0}
          aria-label="Volume. Drag left and right; the track goes up and down."
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={ctx.initial}
        >
          <div className="sideways-fill" ref={fillRef} style={{ transform: fillScale(0) }} />
          <div className="sideways-handle" ref={handleRef} />
        </div>
        <span className="sideways-legend legend" ref={legendRef}>
          {directionLegend(1)}
        </span>
      </div>
    </div>
  );
}
