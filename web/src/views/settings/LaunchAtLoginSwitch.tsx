// "Launch at login": inside the shell it drives the login item and shows what
// the login item really is afterwards; outside it only flips the setting.
import { useEffect, useState } from "react";
import { isNativeShell } from "../../shell/core";
import { useSettingsStore } from "../../stores/settings";
import { SettingsSwitch } from "./SettingsSwitch";

const loadAutostart = () => import("../../shell/autostart");

export function LaunchAtLoginSwitch() {
  const checked = useSettingsStore((state) => state.launchAtLogin);
  const set = useSettingsStore((state) => state.set);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!isNativeShell()) return;
    loadAutostart()
      .then((autostart) => autostart.isEnabled())
      .then((enabled) => set("launchAtLogin", enabled))
      .catch(() => {
        // The stored value stands.
      });
  }, [set]);

  const change = async (wanted: boolean) => {
    if (!isNativeShell()) {
      set("launchAtLogin", wanted);
      return;
    }
    setBusy(true);
    try {
      const autostart = await loadAutostart();
      if (wanted) await autostart.enable();
      else await autostart.disable();
      set("launchAtLogin", await autostart.isEnabled());
    } catch {
      set("launchAtLogin", !wanted);
    } finally {
      setBusy(false);
    }
  };

  return (
    <span className="settings-launch" data-busy={busy}>
      <SettingsSwitch
        label="Launch at login"
        note="Adds a login item so the menu-bar icon is there on restart."
        checked={checked}
        onChange={(wanted) => void change(wanted)}
      />
    </span>
  );
}
