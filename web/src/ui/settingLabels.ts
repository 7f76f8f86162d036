// The names of the six settings as the panel shows them.
import type { SettingKey } from "../bridge/types";

export const settingLabels: Record<SettingKey, string> = {
  volume: "Volume",
  mute: "Mute",
  brightness: "Brightness",
  wifi: "Wi-Fi",
  network: "Network",
  memory: "Memory",
};
