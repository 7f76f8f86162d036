// Pump: push the handle down and let it up to inflate the balloon; it leaks,
// and the bleed valve lets air out.
import { useRef } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { PumpRun } from "./pump";
import "./pump.css";

export function PumpGame({ ctx }: { ctx: LevelContext }) {
  const rigRef = useRef<HTMLDivElement>(null);
  const valueRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const handleRef = useRef<HTMLDivElement>(null);
  const rodRef = useRef<HTMLDivElement>(null);
  const balloonRef = useRef<HTMLDivElement>(null);

  const game = useGameLoop(ctx, () => {
    const rig = rigRef.current;
    if (!rig) return;
    const run = new PumpRun(ctx);
    let shown = "";
    let slider = "";
    // Pointer heights are taken from the rig's top, as the handle's travel is.
    const rigY = (event: PointerEvent) => event.clientY - rig.getBoundingClientRect().top;
    return {
      run,
      focus: handleRef.current,
      pointer: {
        start: (_point, event) => {
          const target = event.target instanceof Element ? event.target : null;
          if (target?.closest("[data-part='valve']")) return run.bleed(performance.now());
          if (!target?.closest("[data-part='handle']")) return false;
          if (!run.grab(rigY(event), performance.now())) return false;
          event.preventDefault();
          return true;
        },
        move: (_point, event) => run.drag(rigY(event)),
        end: () => run.release(performance.now()),
      },
      frame: ({ now, dt }) => {
        const drawn = run.frame(now, dt, barRef.current);
        if (run.text !== shown && valueRef.current) valueRef.current.textContent = shown = run.text;
        const handle = handleRef.current;
        if (handle) {
          handle.style.transform = `translateY(${drawn.handleOffset.toFixed(2)}px)`;
          const value = String(Math.round(drawn.position * 100));
          if (value !== slider) handle.setAttribute("aria-valuenow", (slider = value));
        }
        if (rodRef.current) {
          rodRef.current.style.top = `${drawn.rodTop.toFixed(2)}px`;
          rodRef.current.style.height = `${drawn.rodHeight.toFixed(2)}px`;
        }
        if (balloonRef.current) {
          const size = `${drawn.balloon.toFixed(2)}px`;
          balloonRef.current.style.width = size;
          balloonRef.current.style.height = size;
        }
      },
    };
  });

  return (
    <div className="pump" ref={game.element}>
      <div className="pump-left">
        <Readout valueRef={valueRef} settleRef={barRef} initial={String(ctx.initial)} />
        <button type="button" className="pump-valve pill-button" data-part="valve">
          bleed
        </button>
      </div>
      <div className="pump-rig" ref={rigRef}>
        <div className="pump-rod" ref={rodRef} />
        <div
          ref={handleRef}
          className="pump-handle"
          data-part="handle"
          role="slider"
          tabIndex={0}
          aria-label="Pump handle. Push it down and let it up to add air."
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={0}
        />
        <div className="pump-barrel" />
        <div className="pump-foot" />
        <svg className="pump-hose" width="96" height="60" viewBox="0 0 96 60" aria-hidden="true">
          <path d="M4 6 C24 30 46 46 92 50" fill="none" stroke="currentColor" strokeWidth={2} />
        </svg>
      </div>
      <div className="pump-balloon-wrap">
        <div className="pump-balloon" ref={balloonRef} />
      </div>
    </div>
  );
}
