export type {
  AppKind,
  Backend,
  Capabilities,
  MemoryUsage,
  NetworkStatus,
  RunningApp,
  SettingKey,
  Support,
  WifiNetwork,
} from "./types";
export {
  allSimulated,
  capabilitiesFrom,
  clampPercent,
  isCommandError,
  JoinError,
  settingKeys,
  signalBars,
  type CommandErrorValue,
} from "./shared";
export { getBackend } from "./backend";
export {
  getHost,
  windowDragArea,
  type Host,
  type LoginItemSwitch,
  type ShareAnchor,
  type ShareOutcome,
} from "./host";
export { demoHost } from "./demoHost";
export { nativeHost } from "./nativeHost";
export { isNativeShell } from "../shell/core";
export { NativeBackend } from "./native";
export {
  DemoBackend,
  demoDefaults,
  demoStateKey,
  loadDemoState,
  type DemoListener,
  type DemoState,
} from "./demo";
export { demoApps, demoNetworks, demoTotalBytes, demoUsedBytes } from "./demoData";
