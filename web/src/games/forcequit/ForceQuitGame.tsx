// Force Quit: the running apps stand as a tower of blocks sized by their
// memory; a slingshot knocks blocks off, and the biggest app knocked off is
// offered for a real force quit. "Try again" brings the app back bigger.
import { useRef } from "react";
import type { MemoryContext } from "../contexts";
import { QuitSheet } from "./QuitSheet";
import { SlingBack, SlingFront } from "./Slingshot";
import { slingPointer } from "./slingPointer";
import { slingScene } from "./sling";
import { forceQuitLoadingText } from "./texts";
import { layoutKey } from "./tower";
import { TowerBlocks } from "./TowerBlocks";
import { useForceQuitPlay } from "./useForceQuitPlay";
import { useTowerWorld } from "./useTowerWorld";
import "./forcequit.css";

export function ForceQuitGame({ ctx }: { ctx: MemoryContext }) {
  const { width, height } = ctx.bounds;
  const reduced = ctx.reducedMotion;
  const field = useRef<HTMLDivElement>(null);
  const { play, state } = useForceQuitPlay(ctx, field);
  const { blocks, scene, round } = useTowerWorld(play, state);
  const asking = state.phase === "asking" || state.phase === "quitting";
  return (
    <div className="forcequit">
      <div
        className="forcequit-field"
        ref={field}
        tabIndex={-1}
        data-reduced={String(reduced)}
        data-tower={state.apps ? layoutKey(state.layout) : undefined}
        {...slingPointer(play, round, field)}
      >
        {reduced ? null : <SlingBack scene={scene} width={width} height={height} />}
        <TowerBlocks
          blocks={blocks}
          rebuild={state.rebuild}
          marked={state.marked}
          gonePid={state.gonePid}
          scene={scene}
          pick={reduced ? (app) => play.pick(app) : null}
        />
        {reduced ? null : <SlingFront scene={scene} width={width} height={height} />}
        <div className="forcequit-ground" style={{ top: slingScene(height).groundY }} />
      </div>
      <div className="forcequit-head">
        <span className="legend numerals">{play.head}</span>
        <span className="forcequit-note legend" aria-live="polite" ref={play.note.attach} />
      </div>
      {state.phase === "loading" ? <div className="forcequit-empty">{forceQuitLoadingText}</div> : null}
      {state.apps?.length === 0 ? <div className="forcequit-empty">nothing is running. suspicious.</div> : null}
      {asking && state.chosen ? (
        <QuitSheet
          app={state.chosen}
          quitting={state.phase === "quitting"}
          onYes={() => play.quit()}
          onTryAgain={() => play.tryAgain()}
        />
      ) : null}
    </div>
  );
}
