import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordingSounds } from "../../../test/gameContexts";
import { SettleLock } from "./settleLock";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function makeLock(lockedBar: "full" | "empty" = "full") {
  const recorded = recordingSounds();
  const onLock = vi.fn(() => recorded.played.push(["onLock", undefined]));
  const onCommit = vi.fn();
  const lock = new SettleLock({ settleMs: 800, sounds: recorded.sounds, onLock, onCommit, lockedBar });
  const fill = document.createElement("div");
  return { lock, fill, onCommit, ...recorded };
}

describe("SettleLock", () => {
  it("stays empty until used and while the input is active", () => {
    const { lock, fill } = makeLock();
    expect(lock.frame(5000, false, fill)).toBe(0);
    lock.input(1000);
    expect(lock.frame(1400, true, fill)).toBe(0);
    expect(lock.frame(1400, false, fill)).toBe(0.5);
    expect(fill.style.transform).toBe("scaleX(0.5)");
    lock.input(1400);
    expect(lock.frame(1600, false, fill)).toBe(0.25);
  });

  it("locks when full, stops the loops before lock plays, and commits 160 ms later", () => {
    const { lock, fill, onCommit, played } = makeLock();
    lock.input(0);
    lock.frame(800, false, fill);
    expect(lock.locked).toBe(true);
    expect(played.map(([name]) => name)).toEqual(["onLock", "lock"]);
    expect(fill.style.transform).toBe("scaleX(1)");
    lock.input(900);
    lock.frame(900, false, fill);
    expect(played).toHaveLength(2);
    vi.advanceTimersByTime(159);
    expect(onCommit).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onCommit).toHaveBeenCalledTimes(1);
  });

  it("drops the bar to 0 once locked when asked, and commits nothing after dispose", () => {
    const { lock, fill, onCommit } = makeLock("empty");
    lock.input(0);
    lock.frame(900, false, fill);
    expect(fill.style.transform).toBe("scaleX(0)");
    lock.dispose();
    vi.advanceTimersByTime(1000);
    expect(onCommit).not.toHaveBeenCalled();
  });

  it("stops the bar after a reset until the next input", () => {
    const { lock, fill } = makeLock();
    lock.input(0);
    lock.reset();
    expect(lock.frame(700, false, fill)).toBe(0);
    lock.input(700);
    expect(lock.frame(1100, false, fill)).toBe(0.5);
  });
});
