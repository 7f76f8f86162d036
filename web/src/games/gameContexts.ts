// Builds the one context that fits the open game. Games never reach the
// stores themselves: they see only what their context offers.
import type { Sounds } from "../sound";
import { applySetting, readSetting, type SystemStore, type SystemValues } from "../stores/system";
import {
  isLevelSetting,
  noBridge,
  previewThrottleMs,
  toggleResultLabel,
  type Bridged,
  type GameBridge,
  type GameContext,
  type StageBounds,
  type TowerLayoutMemory,
} from "./contexts";
import { difficultyTable } from "./difficulty";
import { clamp, roundHalfUp } from "./kit/math";
import type { MemoryUsage, RunningApp, WifiNetwork } from "../bridge/types";
import type { ActiveGame, GameResult, SettingKey } from "./types";

// The system state as the contexts use it.
export interface SystemAccess {
  read: (setting: SettingKey) => number | boolean | undefined;
  apply: (setting: SettingKey, value: number | boolean) => unknown;
  patch: (fields: Partial<SystemValues>) => void;
  network: () => { network: string | null; wifi: boolean };
  memory: () => MemoryUsage;
  scanNetworks: () => Promise<WifiNetwork[]>;
  joinNetwork: (ssid: string, password?: string) => Promise<void>;
  listApps: () => Promise<RunningApp[]>;
  forceQuit: (app: RunningApp) => Promise<void>;
}

// The page's system state store as the contexts reach it.
export function systemAccess(store: SystemStore): SystemAccess {
  return {
    read: (setting) => readSetting(store.getState(), setting),
    apply: (setting, value) => applySetting(store.getState(), setting, value),
    patch: (fields) => store.getState().patch(fields),
    network: () => {
      const { network, wifi } = store.getState();
      return { network, wifi };
    },
    memory: () => store.getState().memory,
    scanNetworks: () => store.getState().scanNetworks(),
    joinNetwork: (ssid, password) => store.getState().joinNetwork(ssid, password),
    listApps: () => store.getState().listApps(),
    forceQuit: (app) => store.getState().forceQuit(app),
  };
}

// Lives as long as the panel view, across games.
export interface PreviewMemory {
  lastPreviewAt: number;
  previewed: boolean;
}

export interface BridgeInputs {
  active: ActiveGame | null;
  bounds: StageBounds | null;
  reducedMotion: boolean;
  sounds: Sounds;
  cancel: () => void;
  finish: (result: GameResult) => void;
  system: SystemAccess;
  memory: PreviewMemory;
  // Lives as long as the panel view, across memory games.
  towerLayouts: TowerLayoutMemory;
  now: () => number;
  // False once this game has closed: a game still drawn while it fades out
  // then changes nothing (absent: always open).
  isOpen?: () => boolean;
}

// The contexts never wait for a setting change, and its failure is the backend's to handle.
function fireAndForget(result: unknown): void {
  Promise.resolve(result).catch(() => {});
}

// Result labels of level games: the level and a percent sign.
function levelResultLabel(value: number): string {
  return `${value}%`;
}

export function makeGameBridge(inputs: BridgeInputs): GameBridge {
  const { active, bounds, reducedMotion, sounds, system, memory, now } = inputs;
  const isOpen = inputs.isOpen ?? (() => true);
  const whileOpen =
    <A extends unknown[]>(action: (...args: A) => void) =>
    (...args: A) => {
      if (isOpen()) action(...args);
    };
  const cancel = whileOpen(inputs.cancel);
  const finish = whileOpen(inputs.finish);
  if (!active || !bounds) return noBridge;
  const setting = active.setting;
  const common: Bridged<GameContext> = {
    difficulty: difficultyTable,
    reducedMotion,
    sounds,
    bounds,
    setting,
    cancel,
  };

  if (isLevelSetting(setting)) {
    const initial = Number(system.read(setting) ?? 0);
    return {
      ...noBridge,
      level: {
        ...common,
        initial,
        preview: whileOpen((v: number) => {
          memory.previewed = true;
          const rounded = roundHalfUp(v);
          const time = now();
          if (time - memory.lastPreviewAt < previewThrottleMs) {
            system.patch({ [setting]: rounded });
            return;
          }
          memory.lastPreviewAt = time;
          fireAndForget(system.apply(setting, rounded));
        }),
        commit: whileOpen((v: number) => {
          memory.previewed = false;
          const r = roundHalfUp(clamp(v, 0, 100));
          fireAndForget(system.apply(setting, r));
          finish({ setting, label: levelResultLabel(r) });
        }),
        cancel: whileOpen(() => {
          if (memory.previewed) {
            memory.previewed = false;
            fireAndForget(system.apply(setting, initial));
          }
          cancel();
        }),
      },
    };
  }

  if (setting === "network") {
    const { network, wifi } = system.network();
    return {
      ...noBridge,
      network: {
        ...common,
        current: network,
        wifiOn: wifi,
        scan: () => system.scanNetworks(),
        join: (ssid, password) => system.joinNetwork(ssid, password),
        commit: (ssid) => finish({ setting: "network", label: ssid }),
      },
    };
  }

  if (setting === "memory") {
    const { used, total } = system.memory();
    return {
      ...noBridge,
      memory: {
        ...common,
        used,
        total,
        listApps: () => system.listApps(),
        forceQuit: (app) => system.forceQuit(app),
        commit: (name) => finish({ setting: "memory", label: `Quit ${name}` }),
        towerLayouts: inputs.towerLayouts,
      },
    };
  }

  const initial = Boolean(system.read(setting));
  return {
    ...noBridge,
    toggle: {
      ...common,
      initial,
      target: !initial,
      commit: whileOpen((v: boolean) => {
        fireAndForget(system.apply(setting, v));
        finish({ setting, label: toggleResultLabel(setting, v) });
      }),
    },
  };
}
