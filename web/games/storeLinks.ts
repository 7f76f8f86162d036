// What the game session reads from and writes to the page's other stores.
import { useProgressStore } from "../src/stores/progress";
import { useSettingsStore } from "../src/stores/settings";
import type { GameWeights } from "./dealing";

export interface SessionLinks {
  dealingSettings: () => { randomizeGames: boolean; gameWeights: GameWeights };
  recordFinishedGame: () => void;
}

export const sessionLinks: SessionLinks = {
  dealingSettings: () => {
    const { randomizeGames, gameWeights } = useSettingsStore.getState();
    return { randomizeGames, gameWeights };
  },
  recordFinishedGame: () => useProgressStore.getState().record(),
};
