import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleSignalTicks } from "./useSignalTicks";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the signal bars' detents", () => {
  it("sound at 260 ms and every 200 ms after, rising, and stop when cancelled", () => {
    const play = vi.fn();
    const cancel = scheduleSignalTicks(3, false, play);
    vi.advanceTimersByTime(259);
    expect(play).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(200);
    expect(play.mock.calls).toEqual([
      ["detent", { gain: 0.5, rate: 1 }],
      ["detent", { gain: 0.5, rate: 1.12 }],
    ]);
    cancel();
    vi.advanceTimersByTime(1000);
    expect(play).toHaveBeenCalledTimes(2);
  });

  it("all sound at once with reduced motion", () => {
    const play = vi.fn();
    scheduleSignalTicks(4, true, play);
    vi.advanceTimersByTime(0);
    expect(play).toHaveBeenCalledTimes(4);
  });
});
