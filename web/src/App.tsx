// The page's root: picks the view once from the `window` query, stays blank
// until the stored settings have been read (and the view's chunk, and for
// the panel its own parts, are there), and reloads the settings whenever any
// window saves them.
import { Suspense, use, useEffect, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { PanelContext, type PanelParts } from "./games/panelParts";
import { lazyView, viewFromQuery } from "./pageView";
import { settingsChangedEvent } from "./stores/storage";
import type { SettingsStore } from "./stores/settings";
import { PageContext, type PageParts } from "./ui/pageParts";
import { ViewBoundary } from "./views/ViewBoundary";

function useSettingsSync(settings: SettingsStore): void {
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let unmounted = false;
    (async () => {
      const { listen } = await import("./shell/event");
      const off = await listen(settingsChangedEvent, () => {
        void settings.persist.rehydrate();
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
  }, [settings]);
}

// Waits for the panel's own parts and hands them down.
function WithPanel({ panel, children }: { panel: Promise<PanelParts>; children: ReactNode }) {
  return <PanelContext value={use(panel)}>{children}</PanelContext>;
}

export interface AppProps {
  page: PageParts;
  // The panel page's own parts, on their way.
  panel?: Promise<PanelParts>;
}

export function App({ page, panel }: AppProps) {
  const [view] = useState(() => viewFromQuery(window.location.search));
  const hydrated = useStore(page.settings, (state) => state.hydrated);
  useSettingsSync(page.settings);
  if (!hydrated) return null;
  const View = lazyView(view);
  return (
    <PageContext value={page}>
      <ViewBoundary view={view}>
        <Suspense fallback={null}>
          {view === "panel" && panel ? (
            <WithPanel panel={panel}>
              <View />
            </WithPanel>
          ) : (
            <View />
          )}
        </Suspense>
      </ViewBoundary>
    </PageContext>
  );
}
