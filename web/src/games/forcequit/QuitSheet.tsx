// The question over the game once a block is knocked off: Yes force quits
// the app, Try again (focused) brings it back bigger. Both wait while the
// force quit runs.
import { useEffect, useId, useRef } from "react";
import type { RunningApp } from "../../bridge/types";

export interface QuitSheetProps {
  app: RunningApp;
  quitting: boolean;
  onYes: () => void;
  onTryAgain: () => void;
}

export function QuitSheet({ app, quitting, onYes, onTryAgain }: QuitSheetProps) {
  const questionId = useId();
  const tryAgain = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!quitting) tryAgain.current?.focus({ preventScroll: true });
  }, [quitting]);
  return (
    <div className="forcequit-sheet" role="alertdialog" aria-labelledby={questionId}>
      <p className="forcequit-question" id={questionId}>
        Are you sure you want to force quit {`\u201c${app.name}\u201d`}?
      </p>
      <p className="forcequit-warning">You will lose any unsaved changes.</p>
      <div className="forcequit-actions">
        <button type="button" className="forcequit-button" disabled={quitting} onClick={onYes}>
          {quitting ? "Quitting" : "Yes"}
        </button>
        <button
          type="button"
          className="forcequit-button"
          data-primary="true"
          ref={tryAgain}
          disabled={quitting}
          onClick={onTryAgain}
        >
          Try again
        </button>
      </div>
    </div>
  );
}
