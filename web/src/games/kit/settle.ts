// The settle bar: how far a game is from locking in its value.
import { clamp } from "./math";

export function settleProgress(elapsedMs: number, settleMs: number): number {
  if (settleMs <= 0) return 1;
  return clamp(elapsedMs / settleMs, 0, 1);
}

// Time from locking to committing, shared by every settling game.
export const lockToCommitMs = 160;
