// The game the card is sized for: the open game, and after it closes the
// same game until its fade-out has ended (the card keeps its size and the
// native window is fitted once, to the rows, instead of shrinking first).
import { useCallback, useState } from "react";
import { useSessionStore } from "../../../games/session";
import type { ActiveGame } from "../../../games/types";

export function useClosingGame(active: ActiveGame | null): [ActiveGame | null, () => void] {
  const [shown, setShown] = useState<ActiveGame | null>(active);
  if (active && active !== shown) setShown(active);
  const exitComplete = useCallback(() => {
    if (!useSessionStore.getState().active) setShown(null);
  }, []);
  return [active ?? shown, exitComplete];
}
