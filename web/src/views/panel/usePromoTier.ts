// Which promotion tier is on show: asked for whenever the panel is back on
// its rows with no flash, taken off when a game opens or the card is closed.
import { useCallback, useEffect, useState } from "react";
import type { ActiveGame, GameResult } from "../../games/types";
import { usePage } from "../../ui/pageParts";

export type PromoTier = 5 | 25;

export function usePromoTier(active: ActiveGame | null, result: GameResult | null): [PromoTier | null, () => void] {
  const { progress } = usePage();
  const [tier, setTier] = useState<PromoTier | null>(null);
  useEffect(() => {
    if (active && tier !== null) {
      setTier(null);
      return;
    }
    if (!result && !active && tier === null) {
      const due = progress.getState().dueTier();
      if (due === 5 || due === 25) setTier(due);
    }
  }, [progress, result, active, tier]);
  const close = useCallback(() => setTier(null), []);
  return [tier, close];
}
