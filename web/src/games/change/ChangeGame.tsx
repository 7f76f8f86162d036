// Change it: one button that commits a random value other than the current
// one after a short flicker.
import { useEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { changeCommitDelayMs, flickerDelay, flickerMs, randomOtherValue, reducedFlickerMs } from "./changeMath";
import "./change.css";

export function ChangeGame({ ctx }: { ctx: LevelContext }) {
  const { initial, setting, sounds, reducedMotion, commit, random } = ctx;
  const [pressed, setPressed] = useState(false);
  const numberRef = useRef<HTMLSpanElement>(null);
  const stopLoop = useRef<(() => void) | undefined>(undefined);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(
    () => () => {
      stopLoop.current?.();
      clearTimeout(timer.current);
    },
    [],
  );

  const press = () => {
    if (pressed || stopLoop.current) return;
    setPressed(true);
    sounds.play("thud", { gain: 0.4, rate: 1.3 });
    const final = randomOtherValue(initial, random);
    const start = performance.now();
    const duration = reducedMotion ? reducedFlickerMs : flickerMs;
    let nextFlicker = -Infinity;
    const show = (value: number) => {
      if (numberRef.current) numberRef.current.textContent = String(value);
    };
    stopLoop.current = startFrameLoop(({ now }) => {
      const progress = Math.min(1, Math.max(0, (now - start) / duration));
      if (now >= nextFlicker) {
        nextFlicker = now + flickerDelay(progress);
        show(progress === 1 ? final : Math.floor(random() * 101));
        sounds.play("tick", { gain: 0.2, rate: 1.6 });
      }
      if (progress === 1) {
        show(final);
        sounds.play("lock");
        stopLoop.current?.();
        timer.current = setTimeout(() => commit(final), changeCommitDelayMs);
      }
    });
  };

  return (
    <div className="game-column change">
      <div className="change-readout">
        <span className="readout-big numerals" ref={numberRef}>
          {initial}
        </span>
      </div>
      <button
        type="button"
        className="change-button"
        aria-label={`Change the ${setting} to an unpredictable value`}
        disabled={pressed}
        onClick={press}
      >
        {`Change ${setting}`}
      </button>
      <p className="change-note legend">it will be a different number</p>
    </div>
  );
}
