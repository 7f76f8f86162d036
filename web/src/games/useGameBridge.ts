// The game bridge of the panel view: the open game's context, made again only
// when what it is built from changes.
import { useMemo, useRef } from "react";
import { getSoundEngine, silentSounds } from "../sound";
import { useSettingsStore } from "../stores/settings";
import { useSystemStore } from "../stores/system";
import { makeGameBridge, systemAccess, type PreviewMemory } from "./gameContexts";
import type { GameBridge, StageBounds, TowerLayoutMemory } from "./contexts";
import { useSessionStore } from "./session";
import { useReducedMotion } from "../ui/useReducedMotion";

export function useGameBridge(bounds: StageBounds | null): GameBridge {
  const active = useSessionStore((s) => s.active);
  const cancel = useSessionStore((s) => s.cancel);
  const finish = useSessionStore((s) => s.finish);
  const soundsEnabled = useSettingsStore((s) => s.soundsEnabled);
  const reducedMotion = useReducedMotion();
  const memory = useRef<PreviewMemory>({ lastPreviewAt: 0, previewed: false });
  const towerLayouts = useRef<TowerLayoutMemory>({ lastFirst: null });
  const sounds = useMemo(() => (soundsEnabled ? getSoundEngine(true) : silentSounds), [soundsEnabled]);
  return useMemo(
    () =>
      makeGameBridge({
        active,
        bounds,
        reducedMotion,
        sounds,
        cancel,
        finish,
        system: systemAccess(useSystemStore),
        memory: memory.current,
        towerLayouts: towerLayouts.current,
        now: Date.now,
        isOpen: () => active !== null && useSessionStore.getState().active?.key === active.key,
      }),
    [active, bounds, reducedMotion, sounds, cancel, finish],
  );
}
