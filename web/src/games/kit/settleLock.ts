// The settle-and-lock step: once a game has been used and its input rests, a
// bar fills over the settle time; when full, the game locks, plays "lock" and
// commits its value a short while later.
import type { Sounds } from "../../sound";
import { settleProgress, lockToCommitMs } from "./settle";

export interface SettleLockOptions {
  settleMs: number;
  sounds: Sounds;
  // Called at the moment of locking, before "lock" plays (stop loops here).
  onLock?: () => void;
  // Called lockToCommitMs after locking.
  onCommit: () => void;
  // Bar shown once locked: "full" (1) or "empty" (0).
  lockedBar?: "full" | "empty";
}

export class SettleLock {
  private used = false;
  private lastInput = 0;
  private lockedFlag = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly options: SettleLockOptions;

  constructor(options: SettleLockOptions) {
    this.options = options;
  }

  get locked(): boolean {
    return this.lockedFlag;
  }

  // Records an input at time `now` (same clock as the frame timestamps).
  input(now: number): void {
    if (this.lockedFlag) return;
    this.used = true;
    this.lastInput = now;
  }

  // Forgets that the game was used (the bar stops until the next input).
  reset(): void {
    this.used = false;
  }

  // The bar's progress at `now`; `active` is true while the input is still going.
  progress(now: number, active: boolean): number {
    if (this.lockedFlag) return this.options.lockedBar === "full" ? 1 : 0;
    if (!this.used || active) return 0;
    return settleProgress(now - this.lastInput, this.options.settleMs);
  }

  // One frame: writes the bar and locks when it is full. Returns the progress.
  frame(now: number, active: boolean, fill: HTMLElement | null): number {
    const p = this.progress(now, active);
    if (fill) fill.style.transform = `scaleX(${p})`;
    if (p >= 1 && !this.lockedFlag) {
      this.lockedFlag = true;
      this.options.onLock?.();
      this.options.sounds.play("lock");
      this.timer = setTimeout(() => {
        this.timer = undefined;
        this.options.onCommit();
      }, lockToCommitMs);
      if (fill) fill.style.transform = `scaleX(${this.progress(now, active)})`;
    }
    return p;
  }

  dispose(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}
