// Catch it: a button promising to mute or unmute that runs from the pointer.
// It has no action; the game ends only when the user leaves it.
import { useEffect, useRef } from "react";
import type { ToggleContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { Runaway } from "./runaway";
import { runawayAccessibleName, runawayLabel } from "./runawayMath";
import { followWindowPointer } from "./windowPointer";
import "./runaway.css";

export function RunawayGame({ ctx }: { ctx: ToggleContext }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const faceRef = useRef<HTMLSpanElement>(null);
  const countRef = useRef<HTMLDivElement>(null);
  const label = runawayLabel(ctx.target);

  useEffect(() => {
    const root = rootRef.current;
    const button = buttonRef.current;
    if (!root || !button) return;
    const { bounds, difficulty, sounds, reducedMotion, random } = ctx;
    const runaway = new Runaway({
      width: bounds.width,
      height: bounds.height,
      fleeBase: difficulty.muteFleeRadius,
      reducedMotion,
      random,
    });
    let face = label;
    let dodges = 0;
    const draw = () => {
      const { x, y, tilt } = runaway.placement();
      button.style.transform = `translate(${x.toFixed(2)}px, ${y.toFixed(2)}px) rotate(${tilt.toFixed(2)}deg)`;
      const text = runaway.taunt ?? label;
      if (text !== face && faceRef.current) faceRef.current.textContent = face = text;
      if (runaway.dodges !== dodges && countRef.current) {
        dodges = runaway.dodges;
        countRef.current.textContent = `${dodges} dodged`;
      }
    };
    draw();
    button.focus({ preventScroll: true });
    const stopFollowing = followWindowPointer(root, (x, y, time) => runaway.pointerMoved(x, y, time));
    const stopLoop = startFrameLoop(({ dt, now }) => {
      if (runaway.frame(dt, now).dodged) sounds.play("whoosh", { gain: 0.75 });
      draw();
    });
    return () => {
      stopLoop();
      stopFollowing();
    };
  }, [ctx, label]);

  return (
    <div className="runaway" ref={rootRef}>
      <div className="runaway-count legend" aria-hidden="true" ref={countRef} />
      <button
        type="button"
        className="runaway-button"
        aria-disabled="true"
        aria-label={runawayAccessibleName(ctx.target)}
        ref={buttonRef}
      >
        <span className="runaway-face" ref={faceRef}>
          {label}
        </span>
      </button>
    </div>
  );
}
