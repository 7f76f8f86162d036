// The game session of a page: the open game, the result being flashed and
// the per-setting dealing memory. Held in memory only.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { useProgressStore } from "../stores/progress";
import { useSettingsStore } from "../stores/settings";
import { forcedGameId, gameWeight, nextDealt, pickGame, type GameWeights } from "./dealing";
import { gamesForSetting } from "./registry";
import type { ActiveGame, GameResult, SettingKey } from "./types";

// What the session reads from and writes to the page's other stores; tests
// hand in their own.
export interface SessionLinks {
  dealingSettings: () => { randomizeGames: boolean; gameWeights: GameWeights };
  recordFinishedGame: () => void;
}

export const pageStoreLinks: SessionLinks = {
  dealingSettings: () => {
    const { randomizeGames, gameWeights } = useSettingsStore.getState();
    return { randomizeGames, gameWeights };
  },
  recordFinishedGame: () => useProgressStore.getState().record(),
};

export const historyLength = 8;

export interface SessionState {
  active: ActiveGame | null;
  result: GameResult | null;
  history: Partial<Record<SettingKey, string[]>>;
  dealt: Partial<Record<SettingKey, string[]>>;
  open: (setting: SettingKey) => boolean;
  cancel: () => void;
  finish: (result: GameResult) => void;
  clearResult: () => void;
}

export function createSessionStore(links: SessionLinks): UseBoundStore<StoreApi<SessionState>> {
  let keyCounter = 0;
  return create<SessionState>()((set, get) => ({
    active: null,
    result: null,
    history: {},
    dealt: {},

    open: (setting) => {
      const { randomizeGames, gameWeights } = links.dealingSettings();
      const weights: GameWeights = gameWeights ?? {};
      const candidates = gamesForSetting(setting);
      if (candidates.length === 0) return false;
      const { history, dealt } = get();
      const previous = history[setting]?.at(-1);
      const dealtBefore = dealt[setting] ?? [];
      const forced = forcedGameId();
      const chosen = forced
        ? candidates.find((game) => game.id === forced)
        : randomizeGames
          ? pickGame(candidates, { dealt: dealtBefore, previous, weights })
          : candidates.find((game) => gameWeight(game, weights) > 0);
      if (!chosen) return false;
      keyCounter += 1;
      const dealing = !forced && randomizeGames;
      set({
        active: { key: keyCounter, setting, game: chosen },
        result: null,
        history: {
          ...history,
          [setting]: [...(history[setting] ?? []), chosen.id].slice(-historyLength),
        },
        dealt: dealing
          ? { ...dealt, [setting]: nextDealt(candidates, chosen.id, dealtBefore, weights) }
          : dealt,
      });
      return true;
    },

    cancel: () => set({ active: null }),

    finish: (result) => {
      links.recordFinishedGame();
      set({ active: null, result });
    },

    clearResult: () => set({ result: null }),
  }));
}

export const useSessionStore = createSessionStore(pageStoreLinks);
