// One switch row of the settings window: a label, an optional note and the
// knob. A locked row tells why in its tooltip and ignores clicks.
export interface SettingsSwitchProps {
  label: string;
  note?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  lockedReason?: string;
}

export function SettingsSwitch({ label, note, checked, onChange, lockedReason }: SettingsSwitchProps) {
  const locked = lockedReason !== undefined;
  return (
    <button
      type="button"
      role="switch"
      className="settings-row settings-row-button"
      aria-checked={checked}
      aria-disabled={locked ? true : undefined}
      data-locked={locked ? "true" : undefined}
      title={lockedReason}
      onClick={() => {
        if (!locked) onChange(!checked);
      }}
    >
      <span className="settings-row-copy">
        <span className="settings-row-label">{label}</span>
        {note !== undefined && <span className="settings-row-note">{note}</span>}
      </span>
      <span className="switch" data-on={checked} aria-hidden="true" />
    </button>
  );
}
