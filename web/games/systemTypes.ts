// The machine's records as the network and memory games receive them.
export type { AppKind, MemoryUsage, RunningApp, WifiNetwork } from "../src/bridge/types";
