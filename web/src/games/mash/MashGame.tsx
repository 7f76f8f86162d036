// Mash: tap the round button to raise the volume, hold it to lower it.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { MashRun } from "./mash";
import "./mash.css";

export function MashGame({ ctx }: { ctx: LevelContext }) {
  const valueRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);

  const game = useGameLoop(ctx, (button: HTMLButtonElement) => {
    let shownScale = "";
    const run = new MashRun(ctx, {
      value: (text) => {
        if (valueRef.current) valueRef.current.textContent = text;
      },
      draining: (on) => {
        button.dataset.draining = String(on);
      },
      ring: () => {
        const ring = document.createElement("span");
        ring.className = "mash-ring";
        ring.addEventListener("animationend", () => ring.remove(), { once: true });
        button.append(ring);
      },
      scale: (scale) => {
        const transform = scale === null ? "" : `scale(${scale.toFixed(4)})`;
        if (transform !== shownScale) button.style.transform = shownScale = transform;
      },
    });
    return {
      run,
      pointer: {
        start: (_point, event) => run.press(event.timeStamp, performance.now()),
        end: () => run.release(performance.now()),
      },
      frame: ({ now, dt }) => run.frame(now, dt, barRef.current),
    };
  });

  return (
    <div className="mash">
      <Readout valueRef={valueRef} settleRef={barRef} initial={String(ctx.initial)} />
      <button
        ref={game.element}
        type="button"
        className="mash-button"
        data-draining="false"
        aria-label="Tap to raise the volume. Hold to lower it. It locks in when you stop."
      >
        tap
      </button>
    </div>
  );
}
