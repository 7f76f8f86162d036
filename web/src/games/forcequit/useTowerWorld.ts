// The aiming phase: a fresh physics world for every tower (none with reduced
// motion, where nothing moves) and the one frame loop that steps it, moves
// the drawn scene and hands each judged launch to the game.
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { startFrameLoop } from "../kit/frameLoop";
import { towerFor, type ForceQuitPlay, type GameState } from "./play";
import { TowerRound } from "./round";
import { SceneElements } from "./sceneElements";
import type { TowerBlock } from "./blockMeasures";

export interface TowerWorldView {
  blocks: TowerBlock[];
  scene: SceneElements;
  round: RefObject<TowerRound | null>;
}

export function useTowerWorld(play: ForceQuitPlay, state: GameState): TowerWorldView {
  const { width, height } = play.ctx.bounds;
  const reduced = play.ctx.reducedMotion;
  const { apps, layout, rebuild } = state;
  const blocks = useMemo(() => towerFor(apps, layout, { width, height }), [apps, layout, width, height]);
  const [scene] = useState(() => new SceneElements());
  const round = useRef<TowerRound | null>(null);

  useEffect(() => {
    if (reduced || blocks.length === 0) return;
    const { difficulty, sounds, random } = play.ctx;
    const made = new TowerRound(blocks, { width, height }, difficulty, {
      play: (name, options) => sounds.play(name, options),
      random,
    });
    round.current = made;
    return () => {
      round.current = null;
      made.dispose();
    };
  }, [play, blocks, rebuild, reduced, width, height]);

  useEffect(
    () =>
      startFrameLoop(({ now }) => {
        const current = round.current;
        if (!current) return;
        const fallen = current.frame(now, play.state.phase === "aiming");
        scene.draw(current);
        if (fallen) play.judged(fallen);
      }),
    [play, scene],
  );

  return { blocks, scene, round };
}
