// The page's root: picks the view once from the `window` query, stays blank
// until the stored settings have been read (and the view's chunk is there),
// and reloads the settings whenever any window saves them.
import { Suspense, useEffect, useState } from "react";
import { lazyView, viewFromQuery } from "./pageView";
import { settingsChangedEvent } from "./stores/storage";
import { useSettingsStore } from "./stores/settings";
import { ViewBoundary } from "./views/ViewBoundary";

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
  const View = lazyView(view);
  return (
    <ViewBoundary view={view}>
      <Suspense fallback={null}>
        <View />
      </Suspense>
    </ViewBoundary>
  );
}
