// Animation frames fired by hand at chosen timestamps, in place of the
// browser's; undo with vi.unstubAllGlobals().
import { vi } from "vitest";

export function handFrames(onCancel: () => void = () => {}) {
  let pending = new Map<number, FrameRequestCallback>();
  let next = 1;
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    pending.set(next, callback);
    return next++;
  });
  vi.stubGlobal("cancelAnimationFrame", (handle: number) => {
    onCancel();
    pending.delete(handle);
  });
  return {
    fire(now: number) {
      const due = pending;
      pending = new Map();
      for (const callback of due.values()) callback(now);
    },
    get waiting() {
      return pending.size;
    },
  };
}
