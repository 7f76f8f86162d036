// Launch at login: the per-user login item that starts the program.
import { invokePlugin } from "./core";

export async function isEnabled(): Promise<boolean> {
  const answer = await invokePlugin<unknown>("autostart", "is_enabled");
  if (typeof answer !== "boolean") throw new Error("launch at login gave no yes or no");
  return answer;
}

export async function enable(): Promise<void> {
  await invokePlugin<null>("autostart", "enable");
}

export async function disable(): Promise<void> {
  await invokePlugin<null>("autostart", "disable");
}
