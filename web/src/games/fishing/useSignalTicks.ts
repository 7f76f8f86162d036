// The caught network's signal bars light one by one on the card, each with a
// detent, while the card asks; leaving the question cancels the ticks to come.
import { useEffect } from "react";
import { signalBars } from "../../bridge/shared";
import type { Sounds } from "../../sound";
import { signalTickDelays } from "./fishingMath";
import type { FishingPhase } from "./pond";

// Schedules the detents of `bars` bars; returns what cancels those pending.
export function scheduleSignalTicks(bars: number, reducedMotion: boolean, play: Sounds["play"]): () => void {
  const ticks = signalTickDelays(bars, reducedMotion).map((delay, k) =>
    setTimeout(() => play("detent", { gain: 0.5, rate: 1 + 0.12 * k }), delay),
  );
  return () => ticks.forEach(clearTimeout);
}

export function useSignalTicks(phase: FishingPhase, rssi: number, reducedMotion: boolean, play: Sounds["play"]): void {
  const asking = phase === "asking";
  useEffect(() => {
    if (!asking) return;
    return scheduleSignalTicks(signalBars(rssi), reducedMotion, play);
  }, [asking, rssi, reducedMotion, play]);
}
