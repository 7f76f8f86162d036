// One row of the panel: a setting's name and its live value.
import type { SettingKey } from "../../bridge/types";

type Support = "native" | "simulated";

export interface SettingRowProps {
  setting: SettingKey;
  label: string;
  value: string;
  support: Support;
  onOpen: () => void;
}

export function SettingRow({ setting, label, value, support, onOpen }: SettingRowProps) {
  return (
    <button
      type="button"
      className="setting-row"
      data-setting={setting}
      aria-label={`${label}, ${value}. Opens a small game.`}
      onClick={onOpen}
    >
      <span className="setting-name">{label}</span>
      <span className="setting-value" data-simulated={support === "simulated" ? "true" : "false"}>
        {value}
      </span>
    </button>
  );
}
