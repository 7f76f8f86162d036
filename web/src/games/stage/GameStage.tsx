// The frame of the open game: a header with the way back, the stage the
// game draws on, and the hint line. It shows the game it was handed, so a
// game that has just closed stays drawn while it fades out; it takes no
// input from then on. Until the game's view has loaded, the stage shows the
// game's loading state.
import { useIsPresent } from "motion/react";
import { Suspense, useEffect, useMemo, useState, type Ref } from "react";
import { BackIcon } from "../../ui/icons";
import { settingLabels } from "../../ui/settingLabels";
import type { GameBridge } from "../contexts";
import type { ChanceSource } from "../chance";
import type { ActiveGame, GameDefinition, GameView } from "../types";
import { StageLoading } from "./StageLoading";

export interface GameStageProps {
  game: ActiveGame;
  bridge: GameBridge;
  // The cancel action of the stage (see stageCancel).
  cancel: () => void;
  stageRef: Ref<HTMLDivElement>;
}

// The cancel of the context that is set, else the session's own.
export function stageCancel(bridge: GameBridge, sessionCancel: () => void): () => void {
  return (
    bridge.level?.cancel ?? bridge.toggle?.cancel ?? bridge.network?.cancel ?? bridge.memory?.cancel ?? sessionCancel
  );
}

function contextFor(game: GameDefinition, bridge: GameBridge) {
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

interface MountedViewProps {
  View: GameView;
  ctx: object;
  chances: ChanceSource;
  onStarted: () => void;
}

// One mount of a game's view, with a chance of its own. It sits inside the
// loading boundary, so a first render that is thrown away (the view's chunk
// still on its way, or the render set aside for more urgent work) throws this
// source away with it: the render done again draws the same numbers. Its
// effect runs after the view's own, so `onStarted` says the view has begun
// (its frame loop asked for, its focus taken).
function MountedView({ View, ctx, chances, onStarted }: MountedViewProps) {
  const [random] = useState(chances);
  const seeded = useMemo(() => ({ ...ctx, random }), [ctx, random]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- once per mount
  useEffect(() => onStarted(), []);
  return <View ctx={seeded} />;
}

function stageHint(game: GameDefinition, bridge: GameBridge): string {
  if (game.kind === "toggle" && bridge.toggle && bridge.toggle.target === false && game.hintOff) {
    return game.hintOff;
  }
  return game.hint;
}

export function GameStage({ game: active, bridge, cancel, stageRef }: GameStageProps) {
  // False while the stage fades out after its game closed.
  const present = useIsPresent();
  const { game } = active;
  const ctx = contextFor(game, bridge);
  const View = game.Component;
  // The key of the opening whose view has begun.
  const [startedKey, setStartedKey] = useState<number | null>(null);
  return (
    <div inert={!present}>
      <div className="game-header">
        <button type="button" className="icon-button" aria-label="Back to panel" onClick={cancel}>
          <BackIcon size={16} />
        </button>
        <span className="game-setting">{settingLabels[active.setting]}</span>
      </div>
      {/* Focusable, so that the focus goes into a game whose view takes none itself. */}
      <div
        className="game-stage"
        data-game={game.id}
        data-started={startedKey === active.key ? "" : undefined}
        ref={stageRef}
        tabIndex={-1}
      >
        {ctx ? (
          <Suspense fallback={<StageLoading game={game} ctx={ctx} />}>
            <MountedView
              key={active.key}
              View={View}
              ctx={ctx}
              chances={active.chances}
              onStarted={() => setStartedKey(active.key)}
            />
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
