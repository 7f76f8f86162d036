// Keeps the native panel window as tall as the panel's content: each new
// height once, rounded up, never below the least the window takes.
import { invoke } from "../shell/core";

const minFitHeight = 80;

// Returns the stop.
export function fitPanelToContent(content: HTMLElement, width: number): () => void {
  let alive = true;
  let lastSent = 0;
  const measure = (height: number) => {
    if (!alive) return;
    const rounded = Math.ceil(height);
    if (rounded === lastSent || rounded < minFitHeight) return;
    lastSent = rounded;
    invoke("fit_panel", { width, height: rounded }).catch(() => {});
  };
  measure(content.getBoundingClientRect().height);
  let observer: ResizeObserver | undefined;
  if (typeof ResizeObserver === "function") {
    observer = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const box = entry.borderBoxSize?.[0];
        measure(box ? box.blockSize : content.getBoundingClientRect().height);
      }
    });
    observer.observe(content);
  }
  return () => {
    alive = false;
    observer?.disconnect();
  };
}
