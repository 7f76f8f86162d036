// Eclipse: drag the moon over the sun; the light left is the brightness.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { moonRadius } from "./eclipseMath";
import { EclipseRun } from "./eclipseRun";
import "./eclipse.css";

const rayAngles = Array.from({ length: 12 }, (_, i) => i * 30);

export function EclipseGame({ ctx }: { ctx: LevelContext }) {
  const sunRef = useRef<HTMLDivElement>(null);
  const moonRef = useRef<HTMLDivElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const fillRef = useRef<HTMLDivElement>(null);

  const game = useGameLoop(ctx, () => {
    const run = new EclipseRun(ctx, {
      placeMoon: ({ x, y }) => {
        const moon = moonRef.current;
        if (moon)
          moon.style.transform = `translate(${(x - moonRadius).toFixed(2)}px, ${(y - moonRadius).toFixed(2)}px)`;
      },
      showValue: (value, light) => {
        if (valueRef.current) valueRef.current.textContent = String(value);
        sunRef.current?.style.setProperty("--sun-light", String(light));
        moonRef.current?.setAttribute("aria-valuenow", String(value));
      },
    });
    return {
      run,
      pointer: {
        start: (point) => run.press(point, performance.now()),
        move: (point) => run.move(point, performance.now()),
        end: () => run.release(performance.now()),
      },
      frame: ({ now, dt }) => run.frame(now, dt, fillRef.current),
    };
  });

  return (
    <div className="eclipse" ref={game.element} tabIndex={-1}>
      <div className="eclipse-readout">
        <Readout valueRef={valueRef} settleRef={fillRef} initial="100" />
      </div>
      <div className="eclipse-sun" ref={sunRef} aria-hidden="true">
        {rayAngles.map((angle) => (
          <span key={angle} className="eclipse-ray" style={{ transform: `rotate(${angle}deg)` }} />
        ))}
        <div className="eclipse-disc" />
      </div>
      <div
        className="eclipse-moon"
        ref={moonRef}
        role="slider"
        aria-label="Moon. Cover the sun to lower the brightness."
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={100}
      />
    </div>
  );
}
