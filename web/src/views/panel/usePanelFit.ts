// Keeps the native panel window as tall as the panel's content.
import { useEffect } from "react";
import { invoke, isNativeShell } from "../../shell/core";

export const panelWidth = 380;
export const doublePanelWidth = 760;
export const minFitHeight = 80;

export function usePanelFit(root: HTMLElement | null, width: number = panelWidth): void {
  useEffect(() => {
    if (!root || !isNativeShell()) return;
    let alive = true;
    let lastSent = 0;
    const measure = (height: number) => {
      if (!alive) return;
      const rounded = Math.ceil(height);
      if (rounded === lastSent || rounded < minFitHeight) return;
      lastSent = rounded;
      invoke("fit_panel", { width, height: rounded }).catch(() => {});
    };
    measure(root.getBoundingClientRect().height);
    let observer: ResizeObserver | undefined;
    if (typeof ResizeObserver === "function") {
      observer = new ResizeObserver((entries) => {
        for (const entry of entries) {
          const box = entry.borderBoxSize?.[0];
          measure(box ? box.blockSize : root.getBoundingClientRect().height);
        }
      });
      observer.observe(root);
    }
    return () => {
      alive = false;
      observer?.disconnect();
    };
  }, [root, width]);
}
