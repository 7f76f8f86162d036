// The page's root: picks the view once from the `window` query, stays blank
// until the stored settings have been read, and reloads the settings whenever
// any window saves them.
import { useEffect, useState, type ComponentType } from "react";
import { settingsChangedEvent } from "./stores/storage";
import { useSettingsStore } from "./stores/settings";
import { PanelView } from "./views/panel/PanelView";
import { SettingsView } from "./views/SettingsView";
import { WelcomeView } from "./views/WelcomeView";

export type ViewName = "panel" | "settings" | "welcome";

// Exact and case-sensitive; the first occurrence of the parameter counts.
export function viewFromQuery(search: string): ViewName {
  const value = new URLSearchParams(search).get("window");
  if (value === "settings") return "settings";
  if (value === "welcome") return "welcome";
  return "panel";
}

const views: Record<ViewName, ComponentType> = {
  panel: PanelView,
  settings: SettingsView,
  welcome: WelcomeView,
};

function useSettingsSync(): void {
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    (async () => {
      const { listen } = await import("./shell/event");
      const off = await listen(settingsChangedEvent, () => {
        void useSettingsStore.persist.rehydrate();
      });
      if (unmounted) off();
      else unlisten = off;
    })().catch(() => {
      // Outside the shell there is no other window to keep in step with.
    });
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, []);
}

export function App() {
  const [view] = useState(() => viewFromQuery(window.location.search));
  const hydrated = useSettingsStore((state) => state.hydrated);
  useSettingsSync();
  if (!hydrated) return null;
  const View = views[view];
  return <View />;
}
