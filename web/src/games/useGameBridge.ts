// The game bridge of the panel view: the open game's context, made again only
// when what it is built from changes.
import { useMemo, useRef } from "react";
import { silentSounds } from "../sound";
import { useSettings } from "../ui/pageParts";
import { makeGameBridge, systemAccess, type PreviewMemory } from "./gameContexts";
import type { GameBridge, StageBounds, TowerLayoutMemory } from "./contexts";
import { usePanel, useSession } from "./panelParts";
import { useReducedMotion } from "../ui/useReducedMotion";

export function useGameBridge(bounds: StageBounds | null): GameBridge {
  const { system, session, sounds: pageSounds } = usePanel();
  const active = useSession((s) => s.active);
  const cancel = useSession((s) => s.cancel);
  const finish = useSession((s) => s.finish);
  const soundsEnabled = useSettings((s) => s.soundsEnabled);
  const reducedMotion = useReducedMotion();
  const memory = useRef<PreviewMemory>({ lastPreviewAt: 0, previewed: false });
  const towerLayouts = useRef<TowerLayoutMemory>({ lastFirst: null });
  const sounds = useMemo(() => (soundsEnabled ? pageSounds(true) : silentSounds), [pageSounds, soundsEnabled]);
  return useMemo(
    () =>
      makeGameBridge({
        active,
        bounds,
        reducedMotion,
        sounds,
        cancel,
        finish,
        system: systemAccess(system),
        memory: memory.current,
        towerLayouts: towerLayouts.current,
        now: Date.now,
        isOpen: () => active !== null && session.getState().active?.key === active.key,
      }),
    [active, bounds, reducedMotion, sounds, cancel, finish, system, session],
  );
}
