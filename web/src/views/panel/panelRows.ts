// The six rows of the panel with the value texts they show.
import type { SettingKey } from "../../bridge/types";
import { formatBytes, type SystemState } from "../../stores/system";

export interface PanelRow {
  setting: SettingKey;
  value: string;
}

type RowSource = Pick<SystemState, "volume" | "muted" | "brightness" | "wifi" | "network" | "networkHidden" | "memory">;

function networkText(state: RowSource): string {
  if (!state.wifi) return "off";
  if (state.network) return state.network;
  return state.networkHidden ? "hidden" : "none";
}

export function panelRows(state: RowSource): PanelRow[] {
  return [
    { setting: "volume", value: state.muted ? "0" : String(state.volume) },
    { setting: "mute", value: state.muted ? "on" : "off" },
    { setting: "brightness", value: String(state.brightness) },
    { setting: "wifi", value: state.wifi ? "on" : "off" },
    { setting: "network", value: networkText(state) },
    {
      setting: "memory",
      value: state.memory.total !== 0 ? formatBytes(state.memory.used) : "\u2026",
    },
  ];
}
