// Escape with no game open hides the panel (a browser tab's host has nothing
// to hide). While a game is open the game takes the key first.
import { useEffect } from "react";
import { getHost } from "../../bridge/host";
import { useSessionStore } from "../../games/session";

export function useEscapeToHide(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || useSessionStore.getState().active) return;
      getHost().hidePanel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
