// What the game session reads from and writes to the page's other stores.
import type { GameWeights } from "./dealing";

export interface SessionLinks {
  dealingSettings: () => { randomizeGames: boolean; gameWeights: GameWeights };
  recordFinishedGame: () => void;
}

export const sessionLinks: SessionLinks = {
  dealingSettings: () => ({ randomizeGames: true, gameWeights: {} }),
  recordFinishedGame: () => {},
};
