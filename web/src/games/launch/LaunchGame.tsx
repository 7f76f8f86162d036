// Launch: pull the catapult back and let go; where the ball comes to rest on
// the floor, marked 0 to 100, is the volume.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { LaunchRun } from "./launch";
import { floorTicks } from "./launchMath";
import "./launch.css";

export function LaunchGame({ ctx }: { ctx: LevelContext }) {
  const valueRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const noteRef = useRef<HTMLDivElement>(null);
  const armRef = useRef<HTMLDivElement>(null);
  const ballRef = useRef<HTMLDivElement>(null);
  const ticks = floorTicks(ctx.bounds.width);

  const game = useGameLoop(ctx, () => {
    const run = new LaunchRun(ctx, (text) => {
      if (noteRef.current) noteRef.current.textContent = text;
    });
    let shown = "0";
    let armShown = "";
    let ballShown = "";
    return {
      run,
      pointer: {
        start: () => run.press(performance.now()),
        move: (point) => run.drag(point.x),
        end: () => run.release(),
      },
      frame: ({ now, dt }) => {
        const { angle, ball } = run.frame(now, dt, barRef.current);
        if (run.phase !== "idle" && run.phase !== "pulling" && run.text !== shown && valueRef.current) {
          valueRef.current.textContent = shown = run.text;
        }
        const arm = `rotate(${(-angle).toFixed(4)}rad)`;
        if (arm !== armShown && armRef.current) armRef.current.style.transform = armShown = arm;
        const at = `translate(${ball.x.toFixed(2)}px, ${ball.y.toFixed(2)}px)`;
        const placed = `${at} rotate(${ball.rotation.toFixed(3)}rad)`;
        if (placed !== ballShown && ballRef.current) ballRef.current.style.transform = ballShown = placed;
      },
    };
  });

  return (
    <div className="launch">
      <div className="launch-head">
        <Readout valueRef={valueRef} settleRef={barRef} initial="0" />
        <div className="launch-note legend" ref={noteRef} />
      </div>
      <div className="launch-field" ref={game.element} tabIndex={-1}>
        <div className="launch-machine">
          <div className="launch-arm" ref={armRef} />
          <div className="launch-frame" />
          <div className="launch-hinge" />
        </div>
        <div className="launch-ball" ref={ballRef} />
        <div className="launch-floor" />
        <div className="launch-ticks" aria-hidden="true">
          {ticks.map((tick) => (
            <span key={tick.value}>
              <span
                className="launch-tick"
                data-major={tick.major ? "true" : undefined}
                style={{ left: `${tick.x}px` }}
              />
              {tick.major ? (
                <span className="launch-label numerals" style={{ left: `${tick.x}px` }}>
                  {tick.value}
                </span>
              ) : null}
            </span>
          ))}
        </div>
      </div>
    </div>
  );
}
