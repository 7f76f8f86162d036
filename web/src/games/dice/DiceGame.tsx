// Dice: the whole game is the cup. Press and drag to shake it, let go to
// roll two ten-sided digits, then keep the number or shake again.
import { useState } from "react";
import type { LevelContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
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
  const [state, setState] = useState<DiceState>(() => startingDice(ctx.initial));

  const game = useGameLoop(ctx, () => {
    const run = new DiceRun(ctx, setState);
    setState(run.current);
    let last: Point | undefined;
    return {
      run,
      pointer: {
        start: (point, event) => {
          if ((event.target as Element | null)?.closest?.(".dice-actions")) return false;
          if (!run.shake()) return false;
          last = point;
        },
        move: (point) => {
          if (last) run.move(Math.hypot(point.x - last.x, point.y - last.y));
          last = point;
        },
        end: () => {
          last = undefined;
          run.release(performance.now());
        },
      },
      frame: ({ now }) => run.frame(now),
    };
  });

  const { phase, rolls, tiles } = state;
  return (
    <div className="dice" ref={game.element} tabIndex={-1}>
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
              onClick={() => game.run.current?.keep()}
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
