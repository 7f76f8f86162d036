// Whether the first-run welcome has been shown: `welcomeSeen` true in the
// shell's store file (or an old settings envelope with `tutorialSeen`), the
// text "true" in a browser's local storage. Nothing here rejects.
import type { Store } from "../shell/store";
import { isRecord, localStore } from "./shared";
import { settingsStorageKey, storeFileName } from "./storeFile";

const welcomeSeenKey = "welcomeSeen";

// Opened afresh at every call; the shell hands back the one store of the file.
async function loadWelcomeStore(): Promise<Store> {
  const { load } = await import("../shell/store");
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

export async function hasSeenWelcomeInStore(): Promise<boolean> {
  try {
    const store = await loadWelcomeStore();
    if ((await store.get<unknown>(welcomeSeenKey)) === true) return true;
    return hasLegacyTutorialFlag(await store.get<unknown>(settingsStorageKey));
  } catch {
    return false;
  }
}

export async function markWelcomeSeenInStore(): Promise<void> {
  try {
    const store = await loadWelcomeStore();
    await store.set(welcomeSeenKey, true);
    await store.save();
  } catch {
    // The welcome shows again at the next start.
  }
}

export async function hasSeenWelcomeLocally(): Promise<boolean> {
  try {
    return localStore()?.getItem(welcomeSeenKey) === "true";
  } catch {
    return false;
  }
}

export async function markWelcomeSeenLocally(): Promise<void> {
  try {
    localStore()?.setItem(welcomeSeenKey, "true");
  } catch {
    // The welcome shows again next time.
  }
}
