// The frame of the open game: a header with the way back, the stage the
// game draws on, and the hint line. Escape goes to the game first.
import { Suspense, useEffect, useRef, type Ref } from "react";
import type { GameBridge } from "../../../games/contexts";
import { useSessionStore } from "../../../games/session";
import type { GameDefinition } from "../../../games/types";
import { BackIcon } from "./icons";
import { settingLabels } from "./settingLabels";

export interface GameStageProps {
  bridge: GameBridge;
  stageRef: Ref<HTMLDivElement>;
}

// The cancel of the context that is set, else the session's own.
export function stageCancel(bridge: GameBridge, sessionCancel: () => void): () => void {
  return (
    bridge.level?.cancel ??
    bridge.toggle?.cancel ??
    bridge.network?.cancel ??
    bridge.memory?.cancel ??
    sessionCancel
  );
}

export function contextFor(game: GameDefinition, bridge: GameBridge) {
  switch (game.kind) {
    case "level":
      return bridge.level;
    case "toggle":
      return bridge.toggle;
    case "network":
      return bridge.network;
    default:
      return bridge.memory;
  }
}

export function stageHint(game: GameDefinition, bridge: GameBridge): string {
  if (game.kind === "toggle" && bridge.toggle && bridge.toggle.target === false && game.hintOff) {
    return game.hintOff;
  }
  return game.hint;
}

export function GameStage({ bridge, stageRef }: GameStageProps) {
  const active = useSessionStore((s) => s.active);
  const sessionCancel = useSessionStore((s) => s.cancel);
  const cancel = stageCancel(bridge, sessionCancel);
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

  if (!active) return null;
  const { game } = active;
  const ctx = contextFor(game, bridge);
  const View = game.Component;
  return (
    <div>
      <div className="game-header">
        <button
          type="button"
          className="icon-button"
          aria-label="Back to panel"
          onClick={() => cancelRef.current()}
        >
          <BackIcon size={16} />
        </button>
        <span className="game-setting">{settingLabels[active.setting]}</span>
      </div>
      <div className="game-stage" data-game={game.id} ref={stageRef}>
        {ctx ? (
          <Suspense fallback={null}>
            <View key={active.key} ctx={ctx} />
          </Suspense>
        ) : null}
      </div>
      <div className="game-hint">
        <span>{stageHint(game, bridge)}</span>
        <span className="game-escape">esc</span>
      </div>
    </div>
  );
}
