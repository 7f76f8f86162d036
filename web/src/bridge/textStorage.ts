// Where the persisted stores keep their texts: the shell's key-value store
// file inside the shell, the browser's local storage outside it, chosen by
// the page's start. No operation ever rejects; a failure reads as null or
// drops the write.
import type { Store } from "../shell/store";
import { localStore } from "./shared";
import { storeFileName } from "./storeFile";

export const settingsChangedEvent = "settings://changed";

async function emitSettingsChanged(): Promise<void> {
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

// The store file of the shell, which tells the other windows of every save.
// The file is opened at the first use; a failed opening stays failed for the
// storage's life.
function shellTextStorage(): TextStorage {
  let openedStore: Promise<Store> | undefined;
  const loadStore = (): Promise<Store> => {
    openedStore ??= import("../shell/store").then((module) => module.load(storeFileName, { autoSave: true }));
    return openedStore;
  };
  return {
    async getItem(key) {
      try {
        const store = await loadStore();
        const value = await store.get<unknown>(key);
        return typeof value === "string" ? value : null;
      } catch {
        return null;
      }
    },

    async setItem(key, text) {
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
      try {
        const store = await loadStore();
        await store.delete(key);
        await store.save();
      } catch {
        // Ignored like every other storage failure.
      }
    },
  };
}

// The browser's local storage (outside the shell).
const browserTextStorage: TextStorage = {
  async getItem(key) {
    try {
      return localStore()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  },

  async setItem(key, text) {
    try {
      localStore()?.setItem(key, text);
    } catch {
      // Dropped: the state in memory keeps the change.
    }
  },

  async removeItem(key) {
    try {
      localStore()?.removeItem(key);
    } catch {
      // Nothing to undo.
    }
  },
};

// A page's storage, by where it runs; each call makes a storage of its own.
export function pageTextStorage(inShell: boolean): TextStorage {
  return inShell ? shellTextStorage() : browserTextStorage;
}
