// The loading phase: the game is made once per mount, reads its apps when
// the view opens and is left when the view goes.
import { useEffect, useState, useSyncExternalStore, type RefObject } from "react";
import type { MemoryContext } from "../contexts";
import { ForceQuitPlay, type GameState } from "./play";

export function useForceQuitPlay(
  ctx: MemoryContext,
  field: RefObject<HTMLElement | null>,
): { play: ForceQuitPlay; state: GameState } {
  const [play] = useState(() => new ForceQuitPlay(ctx));
  play.ctx = ctx;
  const state = useSyncExternalStore(play.subscribe, () => play.state);
  useEffect(() => {
    const leave = play.open();
    field.current?.focus({ preventScroll: true });
    return leave;
  }, [play, field]);
  return { play, state };
}
