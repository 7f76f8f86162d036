// The registered games' titles, notes and weights for the settings window.
// The registry arrives as a chunk of its own: the definitions are light, and
// every game's component stays a chunk that this page never loads.
import { useEffect, useState } from "react";
import type { GameEntry } from "./gameGroups";

function loadGameEntries(): Promise<GameEntry[]> {
  return import("../../games/registry").then(({ registerAll, allGames }) => {
    registerAll();
    return allGames().map(({ id, setting, title, hint, note, weight }) => ({ id, setting, title, hint, note, weight }));
  });
}

export function useGameEntries(): GameEntry[] {
  const [games, setGames] = useState<GameEntry[]>([]);
  useEffect(() => {
    let live = true;
    loadGameEntries()
      .then((entries) => {
        if (live) setGames(entries);
      })
      .catch(() => {
        // The list stays empty; every other section still works.
      });
    return () => {
      live = false;
    };
  }, []);
  return games;
}
