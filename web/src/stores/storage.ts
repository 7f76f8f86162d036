// The persisted stores' envelopes over the texts of the page's storage
// (bridge/textStorage.ts), and the readers of their stored fields.
import type { PersistStorage, StorageValue } from "zustand/middleware";
import { isRecord } from "../bridge/shared";
import type { TextStorage } from "../bridge/textStorage";

export { settingsChangedEvent } from "../bridge/textStorage";

export const envelopeVersion = 0;

// The persistence middleware's view of a page's texts: each value is the
// JSON text of {"state", "version"}. A text that is not such an envelope, or
// one of another version, reads as nothing stored.
export function envelopeStorage<S>(texts: TextStorage): PersistStorage<S> {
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
