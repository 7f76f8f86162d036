// Re-reads the machine's values when the panel view mounts (unless the page's
// entry already started that first refresh) and every time the host shows
// the panel again.
import { useEffect } from "react";
import { usePanel } from "../../games/panelParts";
import { useHost } from "../../ui/pageParts";

export function useRefreshOnOpen(refresh: () => unknown): void {
  const host = useHost();
  const { takeStartRefresh } = usePanel();
  useEffect(() => {
    if (!takeStartRefresh()) void refresh();
    return host.onPanelOpened(() => void refresh());
  }, [host, takeStartRefresh, refresh]);
}
