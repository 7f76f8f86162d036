// Keeps the panel window as tall as the panel's content, at the panel's width
// (the host's to do: a browser tab has no window to fit).
import { useEffect } from "react";
import { useHost } from "../../ui/pageParts";

export const panelWidth = 380;
export const doublePanelWidth = 760;

export function usePanelFit(root: HTMLElement | null, width: number = panelWidth): void {
  const host = useHost();
  useEffect(() => (root ? host.fitPanel(root, width) : undefined), [host, root, width]);
}
