// Once per page: show the welcome window on the first run and remember it,
// otherwise keep the window hidden.
import { useEffect, useRef } from "react";
import { hasSeenWelcome, invokeIfNative, markWelcomeSeen } from "./welcomeFlag";

export function useFirstRun(): void {
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void hasSeenWelcome().then((seen) => {
      if (seen) {
        invokeIfNative("close_welcome").catch(() => {});
        return;
      }
      invokeIfNative("show_welcome").catch(() => {});
      void markWelcomeSeen();
    });
  }, []);
}
