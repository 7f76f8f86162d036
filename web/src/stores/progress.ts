// Game progress: finished games and the promotion tiers already shown.
import { createStore } from "zustand";
import { persist } from "zustand/middleware";
import { isRecord } from "../bridge/shared";
import type { TextStorage } from "../bridge/textStorage";
import { envelopeStorage, envelopeVersion, numberMap } from "./storage";

export interface PersistedProgress {
  completed: number;
  // Tier written in decimal -> time of showing, in ms since the UNIX epoch.
  promoShown: Record<string, number>;
}

export interface ProgressState extends PersistedProgress {
  record: () => void;
  markPromo: (tier: number) => void;
  dueTier: () => number | null;
}

const progressStorageKey = "progress";
const promoTiers: readonly number[] = [5, 25];

function storedProgressFields(stored: unknown): Partial<PersistedProgress> {
  if (!isRecord(stored)) return {};
  const fields: Partial<PersistedProgress> = {};
  const completed = stored.completed;
  if (typeof completed === "number" && Number.isInteger(completed) && completed >= 0) {
    fields.completed = completed;
  }
  const shown = numberMap(stored.promoShown);
  if (shown) fields.promoShown = shown;
  return fields;
}

// A page's progress, kept in `texts`; its first read starts at once.
export function createProgressStore(texts: TextStorage) {
  return createStore<ProgressState>()(
    persist<ProgressState, [], [], PersistedProgress>(
      (set, get) => ({
        completed: 0,
        promoShown: {},
        record: () => set((state) => ({ completed: state.completed + 1 })),
        markPromo: (tier) => set((state) => ({ promoShown: { ...state.promoShown, [String(tier)]: Date.now() } })),
        dueTier: () => {
          const { completed, promoShown } = get();
          const tier = promoTiers.find((t) => t === completed);
          return tier !== undefined && !Object.hasOwn(promoShown, String(tier)) ? tier : null;
        },
      }),
      {
        name: progressStorageKey,
        version: envelopeVersion,
        storage: envelopeStorage<PersistedProgress>(texts),
        partialize: (state) => ({ completed: state.completed, promoShown: state.promoShown }),
        merge: (stored, current) => ({ ...current, ...storedProgressFields(stored) }),
      },
    ),
  );
}

export type ProgressStore = ReturnType<typeof createProgressStore>;
