// The backend that simulates the machine: the whole page in a plain browser,
// and the fallback of the native backend for its simulated settings.
import { demoApps, demoNetworks, demoTotalBytes, demoUsedBytes } from "./demoData";
import { allSimulated, clampPercent, isRecord, JoinError, localStore } from "./shared";
import type { Backend, Capabilities, MemoryUsage, NetworkStatus, RunningApp, WifiNetwork } from "./types";

export interface DemoState {
  volume: number;
  muted: boolean;
  brightness: number;
  wifi: boolean;
  network: string | null;
  saved: string[];
}

export const demoDefaults: Readonly<DemoState> = Object.freeze({
  volume: 72,
  muted: false,
  brightness: 61,
  wifi: true,
  network: "Home",
  saved: Object.freeze(["Home"]) as string[],
});

export const demoStateKey = "quibblepad.demo-state";

const demoDelayMs = 24;
const demoScanMs = 700;
const demoJoinMs = 600;
const demoForceQuitMs = 240;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function freshDefaults(): DemoState {
  return { ...demoDefaults, saved: [...demoDefaults.saved] };
}

// A stored field counts only when it has the field's type; anything else keeps
// the default, so a damaged record cannot put a text where a level belongs.
function validField<K extends keyof DemoState>(key: K, value: unknown): value is DemoState[K] {
  switch (key) {
    case "volume":
    case "brightness":
      return typeof value === "number" && Number.isFinite(value);
    case "muted":
    case "wifi":
      return typeof value === "boolean";
    case "network":
      return value === null || typeof value === "string";
    case "saved":
      return Array.isArray(value) && value.every((name) => typeof name === "string");
  }
  return false;
}

// The defaults with the stored record laid over them, one level deep.
export function loadDemoState(): DemoState {
  const state = freshDefaults();
  try {
    const text = localStore()?.getItem(demoStateKey);
    if (!text) return state;
    const stored: unknown = JSON.parse(text);
    if (!isRecord(stored)) return state;
    for (const key of Object.keys(state) as (keyof DemoState)[]) {
      const value = stored[key];
      if (validField(key, value)) (state as unknown as Record<string, unknown>)[key] = value;
    }
    state.volume = clampPercent(state.volume);
    state.brightness = clampPercent(state.brightness);
    state.saved = [...state.saved];
  } catch {
    return freshDefaults();
  }
  return state;
}

export type DemoListener = (state: DemoState) => void;

export class DemoBackend implements Backend {
  private current: DemoState;
  private readonly quitPids = new Set<number>();
  private readonly listeners = new Set<DemoListener>();

  constructor(overrides?: Partial<DemoState>) {
    this.current = { ...loadDemoState(), ...overrides };
  }

  get state(): DemoState {
    return this.current;
  }

  subscribe(listener: DemoListener): () => void {
    // A wrapper per subscription, so the same function may subscribe twice.
    const entry: DemoListener = (state) => listener(state);
    this.listeners.add(entry);
    listener(this.current);
    return () => {
      this.listeners.delete(entry);
    };
  }

  // The one way the state changes: later, on a copy, stored, then announced.
  private async applyChange<K extends keyof DemoState>(field: K, value: DemoState[K]) {
    await wait(demoDelayMs);
    this.current = { ...this.current, [field]: value };
    try {
      localStore()?.setItem(demoStateKey, JSON.stringify(this.current));
    } catch {
      // Keeps working in memory.
    }
    for (const listener of [...this.listeners]) listener(this.current);
  }

  private async read<K extends keyof DemoState>(field: K): Promise<DemoState[K]> {
    await wait(demoDelayMs);
    return this.current[field];
  }

  async capabilities(): Promise<Capabilities> {
    return allSimulated();
  }

  getVolume() {
    return this.read("volume");
  }
  setVolume(value: number) {
    return this.applyChange("volume", clampPercent(value));
  }
  getMuted() {
    return this.read("muted");
  }
  setMuted(muted: boolean) {
    return this.applyChange("muted", muted);
  }
  getBrightness() {
    return this.read("brightness");
  }
  setBrightness(value: number) {
    return this.applyChange("brightness", clampPercent(value));
  }
  getWifiState() {
    return this.read("wifi");
  }
  setWifiState(enabled: boolean) {
    return this.applyChange("wifi", enabled);
  }

  async getNetwork(): Promise<NetworkStatus> {
    await wait(demoDelayMs);
    return { ssid: this.current.wifi ? this.current.network : null, hidden: false };
  }

  async scanNetworks(): Promise<WifiNetwork[]> {
    await wait(demoScanMs);
    const saved = this.current.saved;
    const found = demoNetworks.map((network) => ({
      ssid: network.ssid,
      secure: network.secure,
      rssi: -40 - Math.round(Math.random() * 52),
      saved: saved.includes(network.ssid),
    }));
    // Array.prototype.sort is stable: equal strengths keep list order.
    return found.sort((a, b) => b.rssi - a.rssi);
  }

  async joinNetwork(ssid: string, password?: string): Promise<void> {
    await wait(demoJoinMs);
    const network = demoNetworks.find((n) => n.ssid === ssid);
    if (!network) throw new JoinError(`${ssid} is out of range`);
    const known = this.current.saved.includes(ssid);
    if (network.secure && !known && (password ?? "").length < 8) {
      throw new JoinError(`could not join ${ssid}`);
    }
    await this.applyChange("wifi", true);
    await this.applyChange("network", ssid);
    if (!this.current.saved.includes(ssid)) {
      await this.applyChange("saved", [...this.current.saved, ssid]);
    }
  }

  async getMemory(): Promise<MemoryUsage> {
    await wait(demoDelayMs);
    let used = demoUsedBytes;
    for (const app of demoApps) if (this.quitPids.has(app.pid)) used -= app.bytes;
    return { used, total: demoTotalBytes };
  }

  async listApps(): Promise<RunningApp[]> {
    await wait(demoDelayMs);
    return demoApps.filter((app) => !this.quitPids.has(app.pid)).map((app) => ({ ...app }));
  }

  async forceQuit(app: RunningApp): Promise<void> {
    await wait(demoForceQuitMs);
    this.quitPids.add(app.pid);
  }
}
