// The measured size of the game stage: taken before the first paint, then
// followed by a resize observer.
import { useLayoutEffect, useState } from "react";
import type { StageBounds } from "../../games/contexts";

export function useStageBounds(stage: HTMLElement | null): StageBounds | null {
  const [bounds, setBounds] = useState<StageBounds | null>(null);
  useLayoutEffect(() => {
    if (!stage) {
      setBounds(null);
      return;
    }
    const update = (width: number, height: number) =>
      setBounds((old) => (old && old.width === width && old.height === height ? old : { width, height }));
    const rect = stage.getBoundingClientRect();
    update(rect.width, rect.height);
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver((entries) => {
      for (const entry of entries) update(entry.contentRect.width, entry.contentRect.height);
    });
    observer.observe(stage);
    return () => observer.disconnect();
  }, [stage]);
  return stage ? bounds : null;
}
