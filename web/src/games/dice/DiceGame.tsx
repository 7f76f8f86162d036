// Dice: the whole game is the cup. Press and drag to shake it, let go to
// roll two ten-sided digits, then keep the number or shake again.
import { useEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import { followPointer } from "../kit/pointer";
import type { Point } from "../kit/rope";
import { DiceRun, startingDice, type DiceState, type Tile } from "./diceRun";
import "./dice.css";

function DiceTile({ tile }: { tile: Tile }) {
  return (
    <div
      className="dice-tile"
      data-locked={tile.locked}
      style={{ transform: `translate(${tile.dx.toFixed(2)}px, ${tile.dy.toFixed(2)}px)` }}
    >
      <span className="dice-digit">{tile.digit}</span>
    </div>
  );
}

export function DiceGame({ ctx }: { ctx: LevelContext }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const run = useRef<DiceRun | undefined>(undefined);
  const [state, setState] = useState<DiceState>(() => startingDice(ctx.initial));

  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    root.focus({ preventScroll: true });
    const game = new DiceRun(ctx, setState);
    run.current = game;
    setState(game.current);
    let last: Point | undefined;
    const stopPointer = followPointer(root, {
      start: (point, event) => {
        if ((event.target as Element | null)?.closest?.(".dice-actions")) return false;
        if (!game.shake()) return false;
        last = point;
      },
      move: (point) => {
        if (last) game.move(Math.hypot(point.x - last.x, point.y - last.y));
        last = point;
      },
      end: () => {
        last = undefined;
        game.release(performance.now());
      },
    });
    const stopLoop = startFrameLoop(({ now }) => game.frame(now));
    return () => {
      stopLoop();
      stopPointer();
      run.current = undefined;
    };
  }, [ctx]);

  const { phase, rolls, tiles } = state;
  return (
    <div className="dice" ref={rootRef} tabIndex={-1}>
      <div className="dice-tray">
        <div className="dice-pair">
          <DiceTile tile={tiles[0]} />
          <DiceTile tile={tiles[1]} />
        </div>
        <span className="legend">{rolls === 0 ? "shake the cup" : `roll ${rolls}`}</span>
      </div>
      <div className="dice-actions">
        {phase === "ready" ? (
          <>
            <button
              type="button"
              className="pill-button"
              data-variant="primary"
              onClick={() => run.current?.keep()}
            >
              keep
            </button>
            <span className="legend">or shake again</span>
          </>
        ) : null}
      </div>
    </div>
  );
}
