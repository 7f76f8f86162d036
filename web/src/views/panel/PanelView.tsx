// The panel window's view: the six settings, the open game in their place,
// and the flash of a finished game's new value. Each of its lifecycles lives
// in a hook of its own; this view lays them out.
import { AnimatePresence, MotionConfig, motion } from "motion/react";
import { useState } from "react";
import { getHost } from "../../bridge/host";
import { registerAll } from "../../games/registry";
import { useSessionStore } from "../../games/session";
import { GameStage, stageCancel } from "../../games/stage/GameStage";
import { useGameEscape } from "../../games/stage/useGameEscape";
import { useGameBridge } from "../../games/useGameBridge";
import { useSystemStore } from "../../stores/system";
import { GearIcon } from "../../ui/icons";
import { settleEase, useMotionTransition } from "../../ui/motion";
import { settingLabels } from "../../ui/settingLabels";
import { PromoCard } from "../outreach/PromoCard";
import { panelRows } from "./panelRows";
import { ResultFlash } from "./ResultFlash";
import { SettingRow } from "./SettingRow";
import { useClosingGame } from "./useClosingGame";
import { useEscapeToHide } from "./useEscapeToHide";
import { doublePanelWidth, panelWidth, usePanelFit } from "./usePanelFit";
import { usePromoTier } from "./usePromoTier";
import { useRefreshOnOpen } from "./useRefreshOnOpen";
import { useResultFlashTimer } from "./useResultFlashTimer";
import { useStageBounds } from "./useStageBounds";

// Only the panel page plays games; its view registers them before it first renders.
registerAll();

const fade = { initial: { opacity: 0 }, animate: { opacity: 1 }, exit: { opacity: 0 } };

export function PanelView() {
  const system = useSystemStore();
  const active = useSessionStore((s) => s.active);
  const result = useSessionStore((s) => s.result);
  const open = useSessionStore((s) => s.open);
  const clearResult = useSessionStore((s) => s.clearResult);
  const sessionCancel = useSessionStore((s) => s.cancel);
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const [stage, setStage] = useState<HTMLDivElement | null>(null);
  const bounds = useStageBounds(stage);
  const bridge = useGameBridge(bounds);
  const cancel = stageCancel(bridge, sessionCancel);
  const closingGame = useClosingGame(active);
  const double = closingGame.sizedFor?.game.size === "double";
  usePanelFit(root, double ? doublePanelWidth : panelWidth);
  useRefreshOnOpen(system.refresh);
  useResultFlashTimer(result, clearResult);
  const [promoTier, closePromo] = usePromoTier(active, result);
  useGameEscape(cancel);
  useEscapeToHide();
  const transition = useMotionTransition({ duration: 0.16, ease: settleEase });

  return (
    <MotionConfig reducedMotion="user">
      <div className="panel-root" ref={setRoot}>
        <div className="panel" data-size={double ? "double" : undefined}>
          <AnimatePresence mode="wait" initial={false} onExitComplete={closingGame.exitComplete}>
            {active ? (
              <motion.div
                key={`game-${active.key}`}
                ref={closingGame.cameIn}
                {...fade}
                transition={transition}
              >
                <GameStage game={active} bridge={bridge} cancel={cancel} stageRef={setStage} />
              </motion.div>
            ) : promoTier !== null ? (
              <motion.div key="promo" {...fade} transition={transition}>
                <PromoCard tier={promoTier} onClose={closePromo} />
              </motion.div>
            ) : (
              <motion.div key="rows" {...fade} transition={transition}>
                <div className="settings-list">
                  {panelRows(system).map((row) => (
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
            <button type="button" className="icon-button" aria-label="Settings" onClick={() => getHost().openSettings()}>
              <GearIcon size={14} />
            </button>
          </div>
          <ResultFlash result={result} capabilities={system.capabilities} />
        </div>
      </div>
    </MotionConfig>
  );
}
