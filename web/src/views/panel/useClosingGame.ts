// The game the card is sized for: the open game, and after it closes the
// same game until its fade-out has ended (the card keeps its size and the
// native window is fitted once, to the rows, instead of shrinking first). A
// game closed before its view ever came in (Escape while the rows were still
// fading out) has nothing to fade out, so the card is sized for the rows at once.
import { useCallback, useState } from "react";
import { usePanel } from "../../games/panelParts";
import type { ActiveGame } from "../../games/types";

export interface ClosingGame {
  sizedFor: ActiveGame | null;
  // AnimatePresence's onExitComplete.
  exitComplete: () => void;
  // A ref for the open game's element: marks it as come in.
  cameIn: (element: HTMLElement | null) => void;
}

export function useClosingGame(active: ActiveGame | null): ClosingGame {
  const { session } = usePanel();
  const [shown, setShown] = useState<ActiveGame | null>(active);
  const [cameInKey, setCameInKey] = useState<number | null>(null);
  if (active && active !== shown) setShown(active);
  const exitComplete = useCallback(() => {
    if (!session.getState().active) setShown(null);
  }, [session]);
  const activeKey = active?.key ?? null;
  const cameIn = useCallback(
    (element: HTMLElement | null) => {
      if (element && activeKey !== null) setCameInKey(activeKey);
    },
    [activeKey],
  );
  const closing = shown && shown.key === cameInKey ? shown : null;
  return { sizedFor: active ?? closing, exitComplete, cameIn };
}
