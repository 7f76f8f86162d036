// The parts every page's start builds once (host and persisted stores) as its
// views and games reach them: through React's context, never through a
// module of their own, so that a test builds the parts it wants. The panel's
// own parts are in games/panelParts.ts.
import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { Host } from "../bridge/types";
import type { ProgressStore } from "../stores/progress";
import type { SettingsState, SettingsStore } from "../stores/settings";

export interface PageParts {
  host: Host;
  settings: SettingsStore;
  progress: ProgressStore;
}

export const PageContext = createContext<PageParts | null>(null);

export function usePage(): PageParts {
  const parts = useContext(PageContext);
  if (!parts) throw new Error("no page parts: render inside PageContext");
  return parts;
}

export function useHost(): Host {
  return usePage().host;
}

export function useSettings<T>(selector: (state: SettingsState) => T): T {
  return useStore(usePage().settings, selector);
}
