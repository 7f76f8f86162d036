// Re-reads the machine's values when the panel view mounts (unless the page's
// entry already started that first refresh) and every time the host shows
// the panel again.
import { useEffect } from "react";
import { getHost } from "../../bridge/host";
import { takeStartRefresh } from "../../stores/system";

export function useRefreshOnOpen(refresh: () => unknown): void {
  useEffect(() => {
    if (!takeStartRefresh()) void refresh();
    return getHost().onPanelOpened(() => void refresh());
  }, [refresh]);
}
