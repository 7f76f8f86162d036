// A finished game's result is flashed for resultFlashMs, then dropped; a new
// result starts the time again.
import { useEffect } from "react";
import type { GameResult } from "../../games/types";

const resultFlashMs = 1100;

export function useResultFlashTimer(result: GameResult | null, clearResult: () => void): void {
  useEffect(() => {
    if (!result) return;
    const timer = setTimeout(() => clearResult(), resultFlashMs);
    return () => clearTimeout(timer);
  }, [result, clearResult]);
}
