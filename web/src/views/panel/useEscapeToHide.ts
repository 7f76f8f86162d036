// Escape with no game open hides the panel (a browser tab's host has nothing
// to hide). While a game is open the game takes the key first.
import { useEffect } from "react";
import { usePanel } from "../../games/panelParts";
import { useHost } from "../../ui/pageParts";

export function useEscapeToHide(): void {
  const host = useHost();
  const { session } = usePanel();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || session.getState().active) return;
      host.hidePanel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [host, session]);
}
