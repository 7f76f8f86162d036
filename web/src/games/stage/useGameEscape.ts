// Escape belongs to the open game from the moment it is opened, also while
// the rows are still fading out and the stage is not there yet: the key is
// taken in the capture phase, ahead of every other handler (the panel's own
// Escape would hide the panel), and goes to the cancel that is current then.
// The listener stays for the host's life and asks the session itself, so no
// render has to happen between the opening click and the key.
import { useEffect, useRef } from "react";
import { usePanel } from "../panelParts";

export function useGameEscape(cancel: () => void): void {
  const { session } = usePanel();
  const cancelRef = useRef(cancel);
  cancelRef.current = cancel;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !session.getState().active) return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      cancelRef.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [session]);
}
