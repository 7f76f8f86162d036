// What the panel shows of the machine: the six live values and the support of
// each setting. The only user of the backend.
import { createStore } from "zustand";
import { pageBackend } from "../bridge/backend";
import { allSimulated } from "../bridge/shared";
import type { Backend, Capabilities, MemoryUsage, RunningApp, SettingKey, WifiNetwork } from "../bridge/types";

export { formatBytes } from "./formatBytes";

export interface SystemValues {
  volume: number;
  muted: boolean;
  brightness: number;
  wifi: boolean;
  network: string | null;
  networkHidden: boolean;
  memory: MemoryUsage;
  capabilities: Capabilities;
}

export interface SystemState extends SystemValues {
  refresh: () => Promise<void>;
  setVolume: (value: number) => Promise<void>;
  setMuted: (muted: boolean) => Promise<void>;
  setBrightness: (value: number) => Promise<void>;
  setWifi: (enabled: boolean) => Promise<void>;
  scanNetworks: () => Promise<WifiNetwork[]>;
  joinNetwork: (ssid: string, password?: string) => Promise<void>;
  listApps: () => Promise<RunningApp[]>;
  forceQuit: (app: RunningApp) => Promise<void>;
  patch: (fields: Partial<SystemValues>) => void;
}

export const memoryRereadMs = 1200;

export function systemDefaults(): SystemValues {
  return {
    volume: 50,
    muted: false,
    brightness: 60,
    wifi: true,
    network: null,
    networkHidden: false,
    memory: { used: 0, total: 0 },
    capabilities: allSimulated(),
  };
}

// A call that throws at once counts as a failed call like any other.
function attempt<T>(call: () => Promise<T>): Promise<T> {
  return Promise.resolve().then(call);
}

export function createSystemStore(backend: Backend) {
  return createStore<SystemState>()((set) => {
    async function rereadMemory() {
      try {
        const memory = await backend.getMemory();
        set({ memory });
      } catch {
        // Keeps the figure it had.
      }
    }

    return {
      ...systemDefaults(),

      refresh: async () => {
        const firstCapabilities = attempt(() => backend.capabilities());
        const [volume, muted, brightness, wifi, network, memory] = await Promise.allSettled([
          attempt(() => backend.getVolume()),
          attempt(() => backend.getMuted()),
          attempt(() => backend.getBrightness()),
          attempt(() => backend.getWifiState()),
          attempt(() => backend.getNetwork()),
          attempt(() => backend.getMemory()),
        ]);
        // A reading that failed natively has just turned its setting simulated
        // and answered with the simulated value: the capabilities are taken
        // again now (the backend answers from what it holds), so that each mark
        // changes together with its value.
        const [capabilities] = await Promise.allSettled([firstCapabilities.then(() => backend.capabilities())]);
        const update: Partial<SystemValues> = {};
        if (capabilities.status === "fulfilled") update.capabilities = capabilities.value;
        if (volume.status === "fulfilled") update.volume = volume.value;
        if (muted.status === "fulfilled") update.muted = muted.value;
        if (brightness.status === "fulfilled") update.brightness = brightness.value;
        if (wifi.status === "fulfilled") update.wifi = wifi.value;
        if (network.status === "fulfilled") {
          update.network = network.value.ssid;
          update.networkHidden = network.value.hidden;
        }
        if (memory.status === "fulfilled") update.memory = memory.value;
        set(update);
      },

      // The setters show the new value before the backend hears of it.
      setVolume: async (value) => {
        set({ volume: Math.round(value) });
        await backend.setVolume(value);
      },
      setMuted: async (muted) => {
        set({ muted });
        await backend.setMuted(muted);
      },
      setBrightness: async (value) => {
        set({ brightness: Math.round(value) });
        await backend.setBrightness(value);
      },
      setWifi: async (enabled) => {
        set({ wifi: enabled });
        await backend.setWifiState(enabled);
      },

      // A failing native scan downgrades the network setting; show that at once.
      scanNetworks: async () => {
        const networks = await backend.scanNetworks();
        try {
          set({ capabilities: await backend.capabilities() });
        } catch {
          // The next refresh reads them again.
        }
        return networks;
      },

      joinNetwork: async (ssid, password) => {
        await backend.joinNetwork(ssid, password);
        set({ network: ssid, networkHidden: false, wifi: true });
      },

      listApps: () => backend.listApps(),

      forceQuit: async (app) => {
        await backend.forceQuit(app);
        await rereadMemory();
        setTimeout(() => void rereadMemory(), memoryRereadMs);
      },

      patch: (fields) => set(fields),
    };
  });
}

export type SystemStore = ReturnType<typeof createSystemStore>;

// The panel page's system store over the backend of where the page runs,
// whose first refresh the page's start begins before the panel view has
// loaded, so that the capabilities and the six readings go out at once.
// `takeStartRefresh` is true once, for the view's first mount, which then
// sends no second round of readings.
export interface StartedSystem {
  store: SystemStore;
  takeStartRefresh: () => boolean;
}

export function startSystem(inShell: boolean, firstCapabilities?: Promise<unknown>): StartedSystem {
  const store = createSystemStore(pageBackend(inShell, firstCapabilities));
  void store.getState().refresh();
  let taken = false;
  return {
    store,
    takeStartRefresh: () => {
      if (taken) return false;
      taken = true;
      return true;
    },
  };
}

export type AdjustableSetting = "volume" | "mute" | "brightness" | "wifi";

export function readSetting(state: SystemValues, setting: SettingKey): number | boolean | undefined {
  switch (setting) {
    case "volume":
      return state.volume;
    case "mute":
      return state.muted;
    case "brightness":
      return state.brightness;
    case "wifi":
      return state.wifi;
    default:
      return undefined;
  }
}

export function applySetting(
  state: SystemState,
  setting: SettingKey,
  value: number | boolean,
): Promise<void> | undefined {
  switch (setting) {
    case "volume":
      return state.setVolume(Number(value));
    case "mute":
      return state.setMuted(Boolean(value));
    case "brightness":
      return state.setBrightness(Number(value));
    case "wifi":
      return state.setWifi(Boolean(value));
    default:
      return undefined;
  }
}
