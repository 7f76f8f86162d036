// What a game receives as `ctx`: the tuning table, the platform's preferences,
// the sounds, the stage size and the operations it may use.
import type { Sounds } from "../sound";
import type { Chance } from "./chance";
import type { DifficultyTable } from "./difficulty";
import type { MemoryUsage, RunningApp, SettingKey, WifiNetwork } from "../bridge/types";

export interface StageBounds {
  width: number;
  height: number;
}

export interface GameContext {
  difficulty: DifficultyTable;
  reducedMotion: boolean;
  sounds: Sounds;
  bounds: StageBounds;
  setting: SettingKey;
  cancel: () => void;
  // The game's chance: every draw of the game comes from here, a source of
  // this mount of its view's own.
  random: Chance;
}

export interface LevelContext extends GameContext {
  initial: number;
  preview: (value: number) => void;
  commit: (value: number) => void;
}

export interface ToggleContext extends GameContext {
  initial: boolean;
  target: boolean;
  commit: (value: boolean) => void;
}

export interface NetworkContext extends GameContext {
  current: string | null;
  wifiOn: boolean;
  scan: () => Promise<WifiNetwork[]>;
  join: (ssid: string, password?: string) => Promise<void>;
  commit: (ssid: string) => void;
}

// Kept by the page from one memory game to the next: the key of the tower
// layout the previous game drew first.
export interface TowerLayoutMemory {
  lastFirst: string | null;
}

export interface MemoryContext extends GameContext {
  used: MemoryUsage["used"];
  total: MemoryUsage["total"];
  listApps: () => Promise<RunningApp[]>;
  forceQuit: (app: RunningApp) => Promise<void>;
  commit: (name: string) => void;
  // The same object for every memory game of the page.
  towerLayouts: TowerLayoutMemory;
}

// A context as the bridge makes it; the stage adds the chance of each mount
// of the game's view.
export type Bridged<C extends GameContext> = Omit<C, "random">;

export interface GameBridge {
  level: Bridged<LevelContext> | null;
  toggle: Bridged<ToggleContext> | null;
  network: Bridged<NetworkContext> | null;
  memory: Bridged<MemoryContext> | null;
}

export const noBridge: GameBridge = Object.freeze({
  level: null,
  toggle: null,
  network: null,
  memory: null,
});

export const previewThrottleMs = 90;
export const levelSettings = ["volume", "brightness"] as const;

export function isLevelSetting(setting: SettingKey): setting is (typeof levelSettings)[number] {
  return setting === "volume" || setting === "brightness";
}

export function toggleResultLabel(setting: SettingKey, value: boolean): string {
  if (setting === "mute") return value ? "Muted" : "Unmuted";
  return value ? "On" : "Off";
}
