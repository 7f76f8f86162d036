// The system state store as the game contexts reach it.
import { applySetting, readSetting, useSystemStore } from "../src/stores/system";
import type { SystemAccess } from "./bridge";

export function systemAccess(store: typeof useSystemStore): SystemAccess {
  return {
    read: (setting) => readSetting(store.getState(), setting),
    apply: (setting, value) => applySetting(store.getState(), setting, value as never),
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
