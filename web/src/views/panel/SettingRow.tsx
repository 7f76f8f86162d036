// One row of the panel: a setting's name and its live value.
export type Support = "native" | "simulated";

export interface SettingRowProps {
  label: string;
  value: string;
  support: Support;
  onOpen: () => void;
}

export function SettingRow({ label, value, support, onOpen }: SettingRowProps) {
  return (
    <button
      type="button"
      className="setting-row"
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
