// A keyboard user keeps their place: the stage takes the focus when a game
// comes in (the game's own view may then hand it to one of its controls), and
// once the game has gone the row that opened it gets it back. The rows'
// return is left alone when something else was given the focus meanwhile.
import { useCallback, useEffect, useRef } from "react";
import type { SettingKey } from "../../bridge/types";
import type { ActiveGame } from "../../games/types";

function nothingFocused(): boolean {
  return document.activeElement === null || document.activeElement === document.body;
}

// Returns the ref for the rows' list, which gives the focus back as it comes in.
export function useGameFocus(stage: HTMLElement | null, drawn: ActiveGame | null) {
  const openedFrom = useRef<SettingKey | null>(null);

  useEffect(() => {
    if (drawn) openedFrom.current = drawn.setting;
  }, [drawn]);

  useEffect(() => {
    if (stage && !stage.contains(document.activeElement)) stage.focus({ preventScroll: true });
  }, [stage]);

  return useCallback((list: HTMLElement | null) => {
    const setting = openedFrom.current;
    if (!list || !setting) return;
    openedFrom.current = null;
    if (!nothingFocused()) return;
    list.querySelector<HTMLElement>(`[data-setting="${setting}"]`)?.focus({ preventScroll: true });
  }, []);
}
