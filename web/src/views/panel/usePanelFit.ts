// Keeps the panel window as tall as the panel's content, at the panel's width
// (the host's to do: a browser tab has no window to fit).
import { useEffect } from "react";
import { getHost } from "../../bridge/host";

export const panelWidth = 380;
export const doublePanelWidth = 760;

export function usePanelFit(root: HTMLElement | null, width: number = panelWidth): void {
  useEffect(() => (root ? getHost().fitPanel(root, width) : undefined), [root, width]);
}
