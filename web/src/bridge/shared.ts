// Small helpers shared by both backends and their callers.
import type { Capabilities, SettingKey } from "./types";

// Also the key order of a Capabilities record.
export const settingKeys: readonly SettingKey[] = ["volume", "mute", "brightness", "wifi", "network", "memory"];

export function allSimulated(): Capabilities {
  return {
    volume: "simulated",
    mute: "simulated",
    brightness: "simulated",
    wifi: "simulated",
    network: "simulated",
    memory: "simulated",
  };
}

// The capabilities as a `capabilities` answer gives them: a setting is native
// only when the answer says "native" for it; a missing or malformed entry, or
// an answer that is not a record at all, counts as simulated.
export function capabilitiesFrom(answer: unknown): Capabilities {
  const capabilities = allSimulated();
  if (!isRecord(answer)) return capabilities;
  for (const key of settingKeys) if (answer[key] === "native") capabilities[key] = "native";
  return capabilities;
}

// Rounds halves upward, then keeps the level within 0..100. A value that is
// not a number counts as 0, so no command ever carries NaN.
export function clampPercent(value: number): number {
  const rounded = Math.floor(value + 0.5);
  if (!Number.isFinite(rounded)) return Number.isNaN(rounded) ? 0 : rounded > 0 ? 100 : 0;
  return Math.min(100, Math.max(0, rounded));
}

// Signal strength in dBm as 0..4 bars.
export function signalBars(rssi: number): number {
  if (typeof rssi !== "number" || Number.isNaN(rssi)) return 0;
  if (rssi >= -55) return 4;
  if (rssi >= -67) return 3;
  if (rssi >= -75) return 2;
  if (rssi >= -85) return 1;
  return 0;
}

// Plain records only; arrays and null are not records.
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The page's local storage; none where there is none or reaching it is refused.
export function localStore(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

// A network that could not be joined; the message is the reason.
export class JoinError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "JoinError";
  }
}

export interface CommandErrorValue {
  kind: string;
  message: string;
}

// The rejection value of a native command that failed with its own error record.
export function isCommandError(value: unknown): value is CommandErrorValue {
  return typeof value === "object" && value !== null && "kind" in value && "message" in value;
}

// The request of a JSON POST.
export function jsonPost(body: string): RequestInit {
  return { method: "POST", headers: { "content-type": "application/json" }, body };
}
