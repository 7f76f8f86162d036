// Go fishing: the scanned networks swim as fish; hold the pointer or Space to
// let the line down, and the fish that bites is the network offered for joining.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { NetworkContext } from "../contexts";
import type { PlayOptions, SoundName } from "../../sound";
import { kelpStrands } from "./fishingDraw";
import { sceneGeometry } from "./fishingMath";
import { JoinCard, cardPhases } from "./JoinCard";
import { JoinFlow } from "./joinFlow";
import { type FishingPhase, Pond, type PondEvent } from "./pond";
import { PondScene } from "./PondScene";
import { useLineHold } from "./useLineHold";
import { usePondFrames } from "./usePondFrames";
import { usePondScan } from "./usePondScan";
import "./fishing.css";

export { escapedMs, joinCommitDelayMs } from "./joinFlow";

const statusTexts: Partial<Record<FishingPhase, string>> = {
  scanning: "scanning",
  frozen: "frozen over",
  empty: "nothing biting",
};

// What the view shows of the pond; the pond itself is what the frame loop moves.
function mirrored(pond: Pond) {
  return { phase: pond.phase, fish: pond.fish, caught: pond.caught };
}

export function FishingGame({ ctx }: { ctx: NetworkContext }) {
  const ctxRef = useRef(ctx);
  ctxRef.current = ctx;
  const { width, height } = ctx.bounds;
  const { reducedMotion } = ctx;
  const scene = useMemo(() => sceneGeometry(width, height), [width, height]);
  const strands = useMemo(() => kelpStrands(width, height), [width, height]);
  const [pond] = useState(() => {
    const made = new Pond(scene, ctx.difficulty, reducedMotion, ctx.random);
    made.phase = ctx.wifiOn ? "scanning" : "frozen";
    return made;
  });
  pond.scene = scene;
  const [shown, setShown] = useState(() => mirrored(pond));
  const changed = useCallback(() => setShown(mirrored(pond)), [pond]);
  const play = useCallback((name: SoundName, options?: PlayOptions) => ctxRef.current.sounds.play(name, options), []);
  const rootRef = useRef<HTMLDivElement>(null);
  const measured = width > 0;

  const [flow] = useState(
    () =>
      new JoinFlow(pond, {
        join: (ssid, password) => ctxRef.current.join(ssid, password),
        commit: (ssid) => ctxRef.current.commit(ssid),
        play,
        changed,
        refished: () => rootRef.current?.focus({ preventScroll: true }),
      }),
  );
  useEffect(() => {
    flow.show();
    rootRef.current?.focus({ preventScroll: true });
    return () => flow.leave();
  }, [flow]);

  usePondScan(pond, measured, ctxRef, changed);
  useLineHold(rootRef, pond);
  const onPondEvent = (event: PondEvent) => (event.kind === "sound" ? play(event.name, event.options) : changed());
  const drawn = usePondFrames(pond, measured, strands, onPondEvent);

  const { phase, fish, caught } = shown;
  const status = statusTexts[phase];
  return (
    <div ref={rootRef} className="fishing" data-phase={phase} tabIndex={0} role="group" aria-label="Go fishing">
      <PondScene scene={scene} strands={strands} fish={fish} frozen={phase === "frozen"} drawn={drawn} />
      {status ? <div className="fishing-status status-legend">{status}</div> : null}
      {caught && cardPhases.includes(phase) ? (
        <JoinCard phase={phase} caught={caught} flow={flow} reducedMotion={reducedMotion} play={play} />
      ) : null}
    </div>
  );
}
