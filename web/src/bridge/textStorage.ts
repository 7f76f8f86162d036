// Where the persisted stores keep their texts: the shell's key-value store
// file inside the shell, the browser's local storage outside it, chosen once
// per page. No operation ever rejects; a failure reads as null or drops the
// write.
import { isNativeShell } from "../shell/core";
import type { Store } from "../shell/store";
import { localStore } from "./shared";
import { storeFileName } from "./storeFile";

export const settingsChangedEvent = "settings://changed";

let openedStore: Promise<Store> | undefined;

// Opened once per page; a failed opening stays failed for the page's life.
function loadStore(): Promise<Store> {
  openedStore ??= import("../shell/store").then((module) => module.load(storeFileName, { autoSave: true }));
  return openedStore;
}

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
const shellTextStorage: TextStorage = {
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

let chosen: TextStorage | undefined;

// The page's storage, chosen once by the same test as its backend.
export function getTextStorage(): TextStorage {
  chosen ??= isNativeShell() ? shellTextStorage : browserTextStorage;
  return chosen;
}
