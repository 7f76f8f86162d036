// The machine's records as the network and memory games receive them.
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
  bundleId: string | null;
  path: string | null;
  startedAt: number;
  bytes: number;
}
