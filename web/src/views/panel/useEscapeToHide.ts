// Escape with no game open hides the panel (inside the shell; a browser tab
// has nothing to hide). While a game is open the game takes the key first.
import { useEffect } from "react";
import { useSessionStore } from "../../games/session";
import { invoke, isNativeShell } from "../../shell/core";

export function useEscapeToHide(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || useSessionStore.getState().active) return;
      if (isNativeShell()) invoke("hide_panel").catch(() => {});
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
