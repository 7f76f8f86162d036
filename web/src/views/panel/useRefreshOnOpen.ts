// Re-reads the machine's values when the panel view mounts (unless the page's
// entry already started that first refresh) and, inside the shell, every time
// the panel is shown.
import { useEffect } from "react";
import { isNativeShell } from "../../shell/core";
import { takeStartRefresh } from "../../stores/system";

export const panelOpenedEvent = "panel://opened";

export function useRefreshOnOpen(refresh: () => unknown): void {
  useEffect(() => {
    if (!takeStartRefresh()) void refresh();
    if (!isNativeShell()) return;
    let unlisten: (() => void) | undefined;
    let gone = false;
    import("../../shell/event")
      .then(({ listen }) => listen(panelOpenedEvent, () => void refresh()))
      .then((off) => {
        if (gone) off();
        else unlisten = off;
      })
      .catch(() => {});
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [refresh]);
}
