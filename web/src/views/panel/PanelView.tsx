// The panel window's view: the six settings, the open game in their place,
// and the flash of a finished game's new value.
import { AnimatePresence, MotionConfig, motion } from "motion/react";
import { useEffect, useState } from "react";
import { useSessionStore } from "../../../games/session";
import { useGameBridge } from "../../../games/useGameBridge";
import { invoke, isInShell } from "../../shell/core";
import { useProgressStore } from "../../stores/progress";
import { useSystemStore } from "../../stores/system";
import { GameStage } from "./GameStage";
import { GearIcon } from "./icons";
import { panelRows } from "./panelRows";
import { ResultFlash, resultFlashMs } from "./ResultFlash";
import { SettingRow } from "./SettingRow";
import { settingLabels } from "./settingLabels";
import { doublePanelWidth, panelWidth, usePanelFit } from "./usePanelFit";
import { useStageBounds } from "./useStageBounds";

const fade = {
  initial: { opacity: 0 },
  animate: { opacity: 1 },
  exit: { opacity: 0 },
  transition: { duration: 0.16, ease: [0.22, 1, 0.36, 1] as const },
};

type PromoTier = 5 | 25;

function useRefreshOnOpen(refresh: () => unknown) {
  useEffect(() => {
    void refresh();
    if (!isInShell()) return;
    let unlisten: (() => void) | undefined;
    let gone = false;
    import("../../shell/event")
      .then(({ listen }) => listen("panel://opened", () => void refresh()))
      .then((off) => {
        if (gone) off();
        else unlisten = off;
      })
      .catch(() => {});
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [refresh]);
}

function openSettings() {
  if (isInShell()) invoke("open_settings").catch(() => {});
  else window.open("?window=settings", "_blank");
}

export function PanelView() {
  const system = useSystemStore();
  const active = useSessionStore((s) => s.active);
  const result = useSessionStore((s) => s.result);
  const open = useSessionStore((s) => s.open);
  const clearResult = useSessionStore((s) => s.clearResult);
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const [stage, setStage] = useState<HTMLDivElement | null>(null);
  const [tier, setTier] = useState<PromoTier | null>(null);
  const bounds = useStageBounds(stage);
  const bridge = useGameBridge(bounds);
  const double = active?.game.size === "double";
  usePanelFit(root, double ? doublePanelWidth : panelWidth);
  useRefreshOnOpen(system.refresh);

  useEffect(() => {
    if (!result) return;
    const timer = setTimeout(() => clearResult(), resultFlashMs);
    return () => clearTimeout(timer);
  }, [result, clearResult]);

  useEffect(() => {
    if (active && tier !== null) {
      setTier(null);
      return;
    }
    if (!result && !active && tier === null) {
      const due = useProgressStore.getState().dueTier();
      if (due === 5 || due === 25) setTier(due);
    }
  }, [result, active, tier]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || useSessionStore.getState().active) return;
      if (isInShell()) invoke("hide_panel").catch(() => {});
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const rows = panelRows(system);
  // A due promotion tier is kept in `tier`; its card is drawn in the rows' place
  // once the promotion card exists. Until then the rows stay.
  return (
    <MotionConfig reducedMotion="user">
      <div className="panel-root" ref={setRoot}>
        <div className="panel" data-size={double ? "double" : undefined}>
          <AnimatePresence mode="wait" initial={false}>
            {active ? (
              <motion.div key={`game-${active.key}`} {...fade}>
                <GameStage bridge={bridge} stageRef={setStage} />
              </motion.div>
            ) : (
              <motion.div key="rows" {...fade}>
                <div className="settings-list">
                  {rows.map((row) => (
                    <SettingRow
                      key={row.setting}
                      label={settingLabels[row.setting]}
                      value={row.value}
                      support={system.capabilities[row.setting]}
                      onOpen={() => open(row.setting)}
                    />
                  ))}
                </div>
              </motion.div>
            )}
          </AnimatePresence>
          <div className="panel-foot">
            <button type="button" className="icon-button" aria-label="Settings" onClick={openSettings}>
              <GearIcon size={14} />
            </button>
          </div>
          <ResultFlash result={result} capabilities={system.capabilities} />
        </div>
      </div>
    </MotionConfig>
  );
}
