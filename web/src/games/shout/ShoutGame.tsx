// Shout: once the microphone is allowed, the loudness of the room sets the
// volume; going quiet keeps it.
import { useEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Readout } from "../kit/Readout";
import { browserMicrophone, openMicrophone, type Listening } from "./microphone";
import { ShoutRun } from "./shout";
import { meterBars } from "./shoutMath";
import "./shout.css";

type Phase = "idle" | "asking" | "refused" | "unavailable" | "listening";

const messages: Record<"refused" | "unavailable", string> = {
  refused: "No microphone access, so this one cannot work. Press esc and you will get a different game.",
  unavailable: "This build cannot reach a microphone. Press esc and you will get a different game.",
};

export function ShoutGame({ ctx }: { ctx: LevelContext }) {
  const [phase, setPhase] = useState<Phase>("idle");
  const listening = useRef<Listening | undefined>(undefined);
  const removed = useRef(false);
  const askRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    removed.current = false;
    askRef.current?.focus({ preventScroll: true });
    return () => {
      // The microphone goes the moment the view does, also mid-request.
      removed.current = true;
      listening.current?.stop();
      listening.current = undefined;
    };
  }, []);

  const ask = async () => {
    if (phase !== "idle") return;
    const platform = browserMicrophone();
    if (!platform.mediaDevices) return setPhase("unavailable");
    setPhase("asking");
    const result = await openMicrophone(platform);
    if (removed.current) {
      if (result.phase === "listening") result.listening.stop();
      return;
    }
    if (result.phase === "listening") listening.current = result.listening;
    setPhase(result.phase);
  };

  if (phase === "listening" && listening.current) {
    return <ShoutListening ctx={ctx} listening={listening.current} />;
  }
  if (phase === "refused" || phase === "unavailable") {
    return (
      <div className="game-column shout shout-message" tabIndex={-1} ref={(e) => e?.focus({ preventScroll: true })}>
        <p className="shout-copy">{messages[phase]}</p>
      </div>
    );
  }
  return (
    <div className="game-column shout shout-message">
      <p className="shout-copy">
        This one listens to the room to work out how loud you want it. Nothing is recorded or sent anywhere.
      </p>
      <button
        ref={askRef}
        type="button"
        className="pill-button"
        data-variant="primary"
        disabled={phase === "asking"}
        onClick={() => void ask()}
      >
        {phase === "asking" ? "waiting…" : "use the microphone"}
      </button>
    </div>
  );
}

function ShoutListening({ ctx, listening }: { ctx: LevelContext; listening: Listening }) {
  const valueRef = useRef<HTMLSpanElement>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const meterRef = useRef<HTMLDivElement>(null);

  const game = useGameLoop(ctx, () => {
    const bars = Array.from(meterRef.current?.children ?? []) as HTMLElement[];
    const run = new ShoutRun(ctx, listening.read, {
      value: (text) => {
        if (valueRef.current) valueRef.current.textContent = text;
      },
      meter: (state) =>
        state.forEach(({ lit, peak }, i) => {
          const bar = bars[i];
          if (!bar) return;
          if (bar.dataset.lit !== String(lit)) bar.dataset.lit = String(lit);
          if (bar.dataset.peak !== String(peak)) bar.dataset.peak = String(peak);
        }),
    });
    return { run, frame: ({ now, dt }) => run.frame(now, dt, barRef.current) };
  }, [listening]);

  return (
    <div className="game-column shout" ref={game.element} tabIndex={-1}>
      <Readout valueRef={valueRef} settleRef={barRef} initial="0" />
      <div className="shout-meter" ref={meterRef} aria-hidden="true">
        {Array.from({ length: meterBars }, (_, i) => (
          <span key={i} className="shout-bar" data-lit="false" data-peak="false" />
        ))}
      </div>
      <div className="legend shout-hint">go quiet to keep it</div>
    </div>
  );
}
