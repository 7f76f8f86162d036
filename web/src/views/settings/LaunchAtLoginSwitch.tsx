// "Launch at login": the host drives the switch. Inside the shell it turns the
// login item on or off and shows what the login item really is afterwards;
// in a browser the setting alone flips.
import { useEffect, useMemo, useState } from "react";
import type { LoginItemSwitch } from "../../bridge/types";
import { useHost, useSettings } from "../../ui/pageParts";
import { SettingsSwitch } from "./SettingsSwitch";

export function LaunchAtLoginSwitch() {
  const host = useHost();
  const checked = useSettings((state) => state.launchAtLogin);
  const set = useSettings((state) => state.set);
  const [busy, setBusy] = useState(false);
  const into = useMemo<LoginItemSwitch>(() => ({ show: (on) => set("launchAtLogin", on), busy: setBusy }), [set]);

  useEffect(() => host.readLoginItem(into), [host, into]);

  return (
    <span className="settings-launch" data-busy={busy}>
      <SettingsSwitch
        label="Launch at login"
        note="Adds a login item so the menu-bar icon is there on restart."
        checked={checked}
        onChange={(wanted) => host.turnLoginItem(wanted, into)}
      />
    </span>
  );
}
