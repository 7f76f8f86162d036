// The user's preferences, persisted under `settings` and reloaded whenever
// any window saves.
import { createStore } from "zustand";
import { persist } from "zustand/middleware";
import { isRecord } from "../bridge/shared";
import { settingsStorageKey } from "../bridge/storeFile";
import type { TextStorage } from "../bridge/textStorage";
import type { Host } from "../bridge/types";
import { envelopeStorage, envelopeVersion, numberMap } from "./storage";

export interface PersistedSettings {
  soundsEnabled: boolean;
  randomizeGames: boolean;
  gameWeights: Record<string, number>;
  launchAtLogin: boolean;
  shareStats: boolean;
}

type PersistedSettingKey = keyof PersistedSettings;

export interface SettingsState extends PersistedSettings {
  // Not persisted: true once the first read of the stored settings has ended.
  hydrated: boolean;
  set: <K extends PersistedSettingKey>(field: K, value: PersistedSettings[K]) => void;
  setGameWeight: (gameId: string, weight: number) => void;
  setGameWeights: (weights: Record<string, number>) => void;
  resetAll: () => Promise<void>;
}

export function defaultSettings(): PersistedSettings {
  return {
    soundsEnabled: false,
    randomizeGames: true,
    gameWeights: {},
    launchAtLogin: false,
    shareStats: true,
  };
}

// The five fields in their stored order, and nothing else (a legacy
// `tutorialSeen` is dropped by the first save).
function persistedSettings(state: PersistedSettings): PersistedSettings {
  return {
    soundsEnabled: state.soundsEnabled,
    randomizeGames: state.randomizeGames,
    gameWeights: state.gameWeights,
    launchAtLogin: state.launchAtLogin,
    shareStats: state.shareStats,
  };
}

// The fields of a stored state that have the right type; the rest keep their
// values in memory.
function storedSettingsFields(stored: unknown): Partial<PersistedSettings> {
  if (!isRecord(stored)) return {};
  const fields: Partial<PersistedSettings> = {};
  for (const key of ["soundsEnabled", "randomizeGames", "launchAtLogin", "shareStats"] as const) {
    if (typeof stored[key] === "boolean") fields[key] = stored[key];
  }
  const weights = numberMap(stored.gameWeights);
  if (weights) fields.gameWeights = weights;
  return fields;
}

// What the settings store asks of the host: a reset also turns the login item off.
export type SettingsHost = Pick<Host, "turnLoginItemOff">;

// A page's settings, kept in `texts`; its first read starts at once.
export function createSettingsStore(texts: TextStorage, host: SettingsHost) {
  return createStore<SettingsState>()(
    persist<SettingsState, [], [], PersistedSettings>(
      (set) => ({
        ...defaultSettings(),
        hydrated: false,
        set: (field, value) => set({ [field]: value } as Partial<SettingsState>),
        setGameWeight: (gameId, weight) =>
          set((state) => ({ gameWeights: { ...state.gameWeights, [gameId]: weight } })),
        setGameWeights: (weights) => set((state) => ({ gameWeights: { ...state.gameWeights, ...weights } })),
        resetAll: async () => {
          set(defaultSettings());
          await host.turnLoginItemOff();
        },
      }),
      {
        name: settingsStorageKey,
        version: envelopeVersion,
        storage: envelopeStorage<PersistedSettings>(texts),
        partialize: persistedSettings,
        // Runs at the end of every read, also when nothing could be loaded; the
        // middleware applies it without writing.
        merge: (stored, current) => ({ ...current, ...storedSettingsFields(stored), hydrated: true }),
      },
    ),
  );
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;
