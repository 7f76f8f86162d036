// Where the persisted stores keep their texts: the shell's key-value store
// file inside the shell, the browser's local storage outside it. No operation
// ever rejects; a failure reads as null or drops the write.
import type { PersistStorage, StorageValue } from "zustand/middleware";
import { isNativeShell } from "../shell/core";
import { isRecord, localStore } from "../bridge/shared";
import { storeFileName } from "../bridge/storeFile";
import type { Store } from "../shell/store";

export const settingsChangedEvent = "settings://changed";

let openedStore: Promise<Store> | undefined;

// Opened once per page; a failed opening stays failed for the page's life.
export function loadStore(): Promise<Store> {
  openedStore ??= import("../shell/store").then((module) =>
    module.load(storeFileName, { autoSave: true }),
  );
  return openedStore;
}

export async function emitSettingsChanged(): Promise<void> {
  try {
    const { emit } = await import("../shell/event");
    await emit(settingsChangedEvent);
  } catch {
    // Other windows simply do not hear of this save.
  }
}

export interface TextStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, text: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export const storeStorage: TextStorage = {
  async getItem(key) {
    if (!isNativeShell()) {
      try {
        return localStore()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    }
    try {
      const store = await loadStore();
      const value = await store.get<unknown>(key);
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  },

  async setItem(key, text) {
    if (!isNativeShell()) {
      try {
        localStore()?.setItem(key, text);
      } catch {
        // Dropped: the state in memory keeps the change.
      }
      return;
    }
    try {
      const store = await loadStore();
      await store.set(key, text);
      await store.save();
    } catch {
      return;
    }
    await emitSettingsChanged();
  },

  async removeItem(key) {
    if (!isNativeShell()) {
      try {
        localStore()?.removeItem(key);
      } catch {
        // Nothing to undo.
      }
      return;
    }
    try {
      const store = await loadStore();
      await store.delete(key);
      await store.save();
    } catch {
      // Ignored like every other storage failure.
    }
  },
};

export const envelopeVersion = 0;

// The persistence middleware's view of storeStorage: each value is the JSON
// text of {"state", "version"}. A text that is not such an envelope, or one
// of another version, reads as nothing stored.
export function envelopeStorage<S>(texts: TextStorage = storeStorage): PersistStorage<S> {
  return {
    async getItem(key) {
      let text: string | null;
      try {
        text = await texts.getItem(key);
      } catch {
        return null;
      }
      if (text === null) return null;
      let envelope: unknown;
      try {
        envelope = JSON.parse(text);
      } catch {
        return null;
      }
      if (!isRecord(envelope)) return null;
      const { state, version } = envelope;
      if (typeof version === "number" && version !== envelopeVersion) return null;
      return { state: state as S, version: envelopeVersion };
    },
    async setItem(key, value: StorageValue<S>) {
      await texts.setItem(key, JSON.stringify({ state: value.state, version: value.version }));
    },
    async removeItem(key) {
      await texts.removeItem(key);
    },
  };
}

// Keeps the entries whose values are finite numbers.
export function numberMap(value: unknown): Record<string, number> | undefined {
  if (!isRecord(value)) return undefined;
  const map: Record<string, number> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (typeof entry === "number" && Number.isFinite(entry)) map[key] = entry;
  }
  return map;
}
