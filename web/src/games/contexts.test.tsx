import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { getBackend } from "../bridge/backend";
import { systemDefaults, useSystemStore } from "../stores/system";
import { registerAll } from "./registry";
import { useSessionStore } from "./session";
import { useGameBridge } from "./useGameBridge";

const bounds = { width: 380, height: 268 };

beforeAll(() => registerAll());
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(1_000_000);
});
afterEach(() => {
  cleanup();
  act(() => {
    useSessionStore.setState({ active: null, result: null });
    useSystemStore.setState(systemDefaults());
  });
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the level context's preview throttle", () => {
  it("keeps its clock across games of one panel", () => {
    const sent = vi.spyOn(getBackend(), "setVolume");
    act(() => void useSessionStore.getState().open("volume"));
    const { result } = renderHook(() => useGameBridge(bounds));
    act(() => result.current.level!.preview(40));
    expect(sent.mock.calls).toEqual([[40]]);
    act(() => result.current.level!.commit(40));
    expect(result.current.level).toBeNull();

    // A new game 30 ms after the last preview that reached the backend.
    vi.advanceTimersByTime(30);
    act(() => void useSessionStore.getState().open("volume"));
    const next = result.current.level!;
    act(() => next.preview(70));
    expect(useSystemStore.getState().volume).toBe(70);
    expect(sent.mock.calls).toEqual([[40], [40]]);
    vi.advanceTimersByTime(60);
    act(() => next.preview(75));
    expect(sent.mock.calls).toEqual([[40], [40], [75]]);
  });
});
