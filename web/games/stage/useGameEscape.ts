// Escape belongs to the open game from the moment it is opened, also while
// the rows are still fading out and the stage is not there yet: the key is
// taken in the capture phase, ahead of every other handler (the panel's own
// Escape would hide the panel), and goes to the cancel that is current then.
import { useEffect, useRef } from "react";
import type { ActiveGame } from "../types";

export function useGameEscape(active: ActiveGame | null, cancel: () => void): void {
  const cancelRef = useRef(cancel);
  cancelRef.current = cancel;
  const open = active !== null;
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      cancelRef.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);
}
