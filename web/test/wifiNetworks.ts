// Scanned networks for the tests: strong, not saved, unless told otherwise.
import type { WifiNetwork } from "../src/bridge/types";

export const wifiNetwork = (ssid: string, secure: boolean, extra: Partial<WifiNetwork> = {}): WifiNetwork => ({
  ssid,
  secure,
  rssi: -50,
  saved: false,
  ...extra,
});
