// Whether the first-run welcome has been shown: `welcomeSeen` true in the
// store file inside the shell (or an old settings envelope with
// `tutorialSeen`), local storage's "true" in a browser. Nothing here rejects.
import { invoke, isNativeShell } from "../../shell/core";
import { localStore } from "../../bridge/shared";
import { isRecord } from "../../bridge/shared";
import type { Store } from "../../shell/store";
import { settingsStorageKey } from "../../stores/settings";
import { storeFileName } from "../../stores/storage";

export const welcomeSeenKey = "welcomeSeen";

// Opened afresh at every call; the shell hands back the one store of the file.
export async function loadWelcomeStore(): Promise<Store> {
  const { load } = await import("../../shell/store");
  return load(storeFileName, { autoSave: true });
}

export function hasLegacyTutorialFlag(value: unknown): boolean {
  if (typeof value !== "string") return false;
  try {
    const envelope: unknown = JSON.parse(value);
    return isRecord(envelope) && isRecord(envelope.state) && envelope.state.tutorialSeen === true;
  } catch {
    return false;
  }
}

export async function hasSeenWelcome(): Promise<boolean> {
  if (!isNativeShell()) {
    try {
      return localStore()?.getItem(welcomeSeenKey) === "true";
    } catch {
      return false;
    }
  }
  try {
    const store = await loadWelcomeStore();
    if ((await store.get<unknown>(welcomeSeenKey)) === true) return true;
    return hasLegacyTutorialFlag(await store.get<unknown>(settingsStorageKey));
  } catch {
    return false;
  }
}

export async function markWelcomeSeen(): Promise<void> {
  if (!isNativeShell()) {
    try {
      localStore()?.setItem(welcomeSeenKey, "true");
    } catch {
      // The welcome shows again next time.
    }
    return;
  }
  try {
    const store = await loadWelcomeStore();
    await store.set(welcomeSeenKey, true);
    await store.save();
  } catch {
    // The welcome shows again at the next start.
  }
}

// The shell's command call; outside the shell a call that has already failed.
export function invokeIfNative<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return invoke<T>(command, args);
}
