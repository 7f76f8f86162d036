// The game session of a page: the open game, the result being flashed and
// the per-setting dealing memory. Held in memory only.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import type { ProgressStore } from "../stores/progress";
import type { SettingsStore } from "../stores/settings";
import { openingChances } from "./chance";
import { forcedGameId, gameWeight, nextDealt, pickGame, type GameWeights } from "./dealing";
import { allGames, gamesForSetting } from "./registry";
import type { ActiveGame, GameResult, SettingKey } from "./types";

// What the session reads from and writes to the page's other stores; the
// panel page's start links them, tests hand in their own.
export interface SessionLinks {
  dealingSettings: () => { randomizeGames: boolean; gameWeights: GameWeights };
  recordFinishedGame: () => void;
}

// The links to a page's settings and progress.
export function pageSessionLinks(settings: SettingsStore, progress: ProgressStore): SessionLinks {
  return {
    dealingSettings: () => {
      const { randomizeGames, gameWeights } = settings.getState();
      return { randomizeGames, gameWeights };
    },
    recordFinishedGame: () => progress.getState().record(),
  };
}

const historyLength = 8;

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
  let unknownForcedWarned = false;

  // A forced id that names no game at all makes every row open nothing; say
  // so once, with the ids there are.
  const warnIfUnknown = (forced: string) => {
    if (unknownForcedWarned) return;
    const ids = allGames().map((game) => game.id);
    if (ids.includes(forced)) return;
    unknownForcedWarned = true;
    console.warn(`[quibblepad] ?game="${forced}" names no game, so no row opens one; the games are: ${ids.join(", ")}`);
  };

  return create<SessionState>()((set, get) => ({
    active: null,
    result: null,
    history: {},
    dealt: {},

    open: (setting) => {
      const { randomizeGames, gameWeights } = links.dealingSettings();
      const weights: GameWeights = gameWeights ?? {};
      const forced = forcedGameId();
      if (forced) warnIfUnknown(forced);
      const candidates = gamesForSetting(setting);
      if (candidates.length === 0) return false;
      const { history, dealt } = get();
      const previous = history[setting]?.at(-1);
      const dealtBefore = dealt[setting] ?? [];
      const chances = openingChances();
      const chosen = forced
        ? candidates.find((game) => game.id === forced)
        : randomizeGames
          ? pickGame(candidates, { dealt: dealtBefore, previous, weights, random: chances() })
          : candidates.find((game) => gameWeight(game, weights) > 0);
      if (!chosen) return false;
      keyCounter += 1;
      const dealing = !forced && randomizeGames;
      set({
        active: { key: keyCounter, setting, game: chosen, chances },
        result: null,
        history: {
          ...history,
          [setting]: [...(history[setting] ?? []), chosen.id].slice(-historyLength),
        },
        dealt: dealing ? { ...dealt, [setting]: nextDealt(candidates, chosen.id, dealtBefore, weights) } : dealt,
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

export type SessionStore = ReturnType<typeof createSessionStore>;
