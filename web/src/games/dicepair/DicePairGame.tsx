// Two dice: roll as often as you like and keep a roll; the dice read as tens
// and units, so only 11..66 can come out.
import { useEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { DicePairRoll, diceValue, pipLayouts, type DicePairState, type Face } from "./dicePair";
import "./dicepair.css";

// The note shows from this roll on, while the dice rest.
const noteFromRoll = 6;

function Die({ face, rolling }: { face: Face; rolling: boolean }) {
  return (
    <div className="dicepair-die field" role="img" aria-label={String(face)} data-rolling={rolling}>
      {pipLayouts[face].map(([column, row]) => (
        <span key={`${column}${row}`} className="dicepair-pip" style={{ gridColumn: column + 1, gridRow: row + 1 }} />
      ))}
    </div>
  );
}

export function DicePairGame({ ctx }: { ctx: LevelContext }) {
  const [state, setState] = useState<DicePairState>({ phase: "idle", faces: [1, 1], rolls: 0 });
  const roll = useRef<DicePairRoll | undefined>(undefined);
  const rollButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const game = new DicePairRoll(ctx, setState);
    roll.current = game;
    setState(game.current);
    const stopLoop = startFrameLoop(({ now }) => game.frame(now));
    return () => {
      stopLoop();
      roll.current = undefined;
    };
  }, [ctx]);

  const { phase, faces, rolls } = state;

  // The roll button has the focus when the game opens, and gets it back when
  // the dice come to rest if disabling it during the roll dropped it.
  useEffect(() => {
    const button = rollButton.current;
    if (!button || phase === "rolling") return;
    const active = document.activeElement;
    if (phase === "idle" || active === null || active === document.body) button.focus({ preventScroll: true });
  }, [phase]);

  const rolling = phase === "rolling";
  const ready = phase === "ready";
  const value = diceValue(...faces);
  return (
    <div className="game-column dicepair">
      <div className="dicepair-value">
        <span className="readout-big numerals">{phase === "idle" ? "--" : value}</span>
        <span className="dicepair-range legend">
          <span>11</span>
          <span> – </span>
          <span>66</span>
        </span>
      </div>
      <div className="dicepair-tray" aria-live="polite">
        <Die face={faces[0]} rolling={rolling} />
        <Die face={faces[1]} rolling={rolling} />
      </div>
      <div className="dicepair-actions">
        <button
          ref={rollButton}
          type="button"
          className="pill-button"
          disabled={rolling}
          onClick={() => roll.current?.roll(performance.now())}
        >
          {phase === "idle" ? "roll" : "roll again"}
        </button>
        <button
          type="button"
          className="pill-button"
          data-variant="quiet"
          disabled={!ready}
          onClick={() => roll.current?.keep()}
        >
          {ready ? `keep ${value}` : "keep "}
        </button>
      </div>
      {ready && rolls >= noteFromRoll ? (
        <p className="dicepair-note legend">the dice do not care what you wanted</p>
      ) : null}
    </div>
  );
}
