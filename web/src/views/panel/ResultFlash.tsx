// The new value of a finished game, shown over the card for a moment.
import { AnimatePresence, m } from "motion/react";
import type { Capabilities } from "../../bridge/types";
import type { GameResult } from "../../games/types";
import { useMotionTransition } from "../../ui/motion";
import { settingLabels } from "../../ui/settingLabels";
import { SimulatedBadge } from "./SimulatedBadge";

export function ResultFlash({ result, capabilities }: { result: GameResult | null; capabilities: Capabilities }) {
  const fade = useMotionTransition({ duration: 0.1 });
  const grow = useMotionTransition({ type: "spring", stiffness: 460, damping: 24 });
  return (
    <AnimatePresence>
      {result ? (
        <m.div
          key="flash"
          className="result-flash"
          role="status"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={fade}
        >
          <m.span
            key={`${result.setting}:${result.label}`}
            className="result-value"
            data-kind={result.setting === "network" || result.setting === "memory" ? "name" : undefined}
            initial={{ scale: 0.94 }}
            animate={{ scale: 1 }}
            transition={grow}
          >
            {result.label}
          </m.span>
          <span className="result-setting">{settingLabels[result.setting]}</span>
          {capabilities[result.setting] === "simulated" ? <SimulatedBadge /> : null}
        </m.div>
      ) : null}
    </AnimatePresence>
  );
}
