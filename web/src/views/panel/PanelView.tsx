// The panel window's view: the six settings, the open game in their place,
// and the flash of a finished game's new value. Each of its lifecycles lives
// in a hook of its own; this view lays them out.
import { AnimatePresence, LazyMotion, MotionConfig, m } from "motion/react";
import { useState } from "react";
import { useSession, useSystem } from "../../games/panelParts";
import { registerAll } from "../../games/registry";
import { GameStage, stageCancel } from "../../games/stage/GameStage";
import { useGameEscape } from "../../games/stage/useGameEscape";
import { useGameBridge } from "../../games/useGameBridge";
import { GearIcon } from "../../ui/icons";
import { settleEase, useMotionFeatures, useMotionTransition } from "../../ui/motion";
import { useHost } from "../../ui/pageParts";
import { settingLabels } from "../../ui/settingLabels";
import { PromoCard } from "../outreach/PromoCard";
import { panelRows } from "./panelRows";
import { ResultFlash } from "./ResultFlash";
import { SettingRow } from "./SettingRow";
import { useClosingGame } from "./useClosingGame";
import { useEscapeToHide } from "./useEscapeToHide";
import { useGameFocus } from "./useGameFocus";
import { doublePanelWidth, panelWidth, usePanelFit } from "./usePanelFit";
import { usePromoTier } from "./usePromoTier";
import { useRefreshOnOpen } from "./useRefreshOnOpen";
import { useResultFlashTimer } from "./useResultFlashTimer";
import { useStageBounds } from "./useStageBounds";

// Only the panel page plays games; its view registers them before it first renders.
registerAll();

// Until Motion's animation code is there the `m` elements are drawn as they stand.
const noMotionFeatures = () => new Promise<never>(() => {});

const fade = { initial: { opacity: 0 }, animate: { opacity: 1 }, exit: { opacity: 0 } };

export function PanelView() {
  const host = useHost();
  const system = useSystem();
  const active = useSession((s) => s.active);
  const result = useSession((s) => s.result);
  const open = useSession((s) => s.open);
  const clearResult = useSession((s) => s.clearResult);
  const sessionCancel = useSession((s) => s.cancel);
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const [stage, setStage] = useState<HTMLDivElement | null>(null);
  const bounds = useStageBounds(stage);
  const bridge = useGameBridge(bounds);
  const cancel = stageCancel(bridge, sessionCancel);
  // Motion's animation code arrives just after the first draw; a game opened
  // before that waits behind the rows, which then fade out as ever.
  const motionFeatures = useMotionFeatures();
  const drawn = motionFeatures === undefined ? null : active;
  const closingGame = useClosingGame(drawn);
  const double = closingGame.sizedFor?.game.size === "double";
  const width = double ? doublePanelWidth : panelWidth;
  usePanelFit(root, width);
  useRefreshOnOpen(system.refresh);
  useResultFlashTimer(result, clearResult);
  const [promoTier, closePromo] = usePromoTier(active, result);
  useGameEscape(cancel);
  useEscapeToHide();
  const rowsCameIn = useGameFocus(stage, drawn);
  const transition = useMotionTransition({ duration: 0.16, ease: settleEase });

  return (
    <LazyMotion features={motionFeatures ?? noMotionFeatures}>
      <MotionConfig reducedMotion="user">
        {/* The shell's window is as wide as the panel; a browser's window may be wider. */}
        <div className="panel-root" ref={setRoot} style={{ maxWidth: width }}>
          <div className="panel" data-size={double ? "double" : undefined}>
            <AnimatePresence mode="wait" initial={false} onExitComplete={closingGame.exitComplete}>
              {drawn ? (
                <m.div key={`game-${drawn.key}`} ref={closingGame.cameIn} {...fade} transition={transition}>
                  <GameStage game={drawn} bridge={bridge} cancel={cancel} stageRef={setStage} />
                </m.div>
              ) : promoTier !== null ? (
                <m.div key="promo" {...fade} transition={transition}>
                  <PromoCard tier={promoTier} onClose={closePromo} />
                </m.div>
              ) : (
                <m.div key="rows" {...fade} transition={transition}>
                  <div className="settings-list" ref={rowsCameIn}>
                    {panelRows(system).map((row) => (
                      <SettingRow
                        key={row.setting}
                        setting={row.setting}
                        label={settingLabels[row.setting]}
                        value={row.value}
                        support={system.capabilities[row.setting]}
                        onOpen={() => open(row.setting)}
                      />
                    ))}
                  </div>
                </m.div>
              )}
            </AnimatePresence>
            <div className="panel-foot">
              <button type="button" className="icon-button" aria-label="Settings" onClick={() => host.openSettings()}>
                <GearIcon size={14} />
              </button>
            </div>
            <ResultFlash result={result} capabilities={system.capabilities} />
          </div>
        </div>
      </MotionConfig>
    </LazyMotion>
  );
}
