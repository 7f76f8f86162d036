// The records the native commands answer with, and the interface every
// backend of the six settings offers.

export type SettingKey = "volume" | "mute" | "brightness" | "wifi" | "network" | "memory";

export type Support = "native" | "simulated";

export type Capabilities = Record<SettingKey, Support>;

export interface NetworkStatus {
  ssid: string | null;
  hidden: boolean;
}

export interface WifiNetwork {
  ssid: string;
  secure: boolean;
  rssi: number;
  saved: boolean;
}

export interface MemoryUsage {
  used: number;
  total: number;
}

export type AppKind = "app" | "process";

export interface RunningApp {
  pid: number;
  name: string;
  kind: AppKind;
  // Empty for a plain process.
  bundleId: string;
  path: string;
  // Microseconds since the UNIX epoch.
  startedAt: number;
  bytes: number;
}

export interface Backend {
  capabilities(): Promise<Capabilities>;
  getVolume(): Promise<number>;
  setVolume(value: number): Promise<void>;
  getMuted(): Promise<boolean>;
  setMuted(muted: boolean): Promise<void>;
  getBrightness(): Promise<number>;
  setBrightness(value: number): Promise<void>;
  getWifiState(): Promise<boolean>;
  setWifiState(enabled: boolean): Promise<void>;
  getNetwork(): Promise<NetworkStatus>;
  scanNetworks(): Promise<WifiNetwork[]>;
  // Rejects with a JoinError when the network cannot be joined.
  joinNetwork(ssid: string, password?: string): Promise<void>;
  getMemory(): Promise<MemoryUsage>;
  listApps(): Promise<RunningApp[]>;
  forceQuit(app: RunningApp): Promise<void>;
}
