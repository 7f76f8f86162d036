// The settings window's view; its sections are still to come.
export function SettingsView() {
  return null;
}
