// Once per page: show the welcome window on the first run and remember it,
// otherwise keep the window hidden.
import { useEffect, useRef } from "react";
import { useHost } from "../../ui/pageParts";

export function useFirstRun(): void {
  const host = useHost();
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void host.hasSeenWelcome().then((seen) => {
      if (seen) {
        host.closeWelcome();
        return;
      }
      host.showWelcome();
      void host.markWelcomeSeen();
    });
  }, [host]);
}
