// A game stays drawn while it fades out after it closed; its context must
// change nothing from then on.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { systemDefaults, useSystemStore } from "../stores/system";
import { registerAll } from "./registry";
import { useSessionStore } from "./session";
import { useGameBridge } from "./useGameBridge";

beforeAll(() => registerAll());
afterEach(() => {
  cleanup();
  act(() => {
    useSessionStore.setState({ active: null, result: null });
    useSystemStore.setState(systemDefaults());
  });
});

describe("a closed game's context", () => {
  it.each([
    ["cancelled", () => useSessionStore.getState().cancel()],
    ["replaced by another opening", () => useSessionStore.getState().open("volume")],
  ])("changes nothing once the game was %s", (_how, close) => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      useSystemStore.setState({ volume: 30, setVolume });
      useSessionStore.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    const level = result.current.level!;
    act(() => close());
    const after = useSessionStore.getState().active;
    level.preview(80);
    level.commit(80);
    level.cancel();
    expect(setVolume).not.toHaveBeenCalled();
    expect(useSystemStore.getState().volume).toBe(30);
    expect(useSessionStore.getState().result).toBeNull();
    expect(useSessionStore.getState().active).toBe(after);
  });

  it("still works while its game is the open one", () => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      useSystemStore.setState({ volume: 30, setVolume });
      useSessionStore.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    act(() => result.current.level!.commit(42));
    expect(setVolume).toHaveBeenCalledWith(42);
    expect(useSessionStore.getState().result).toEqual({ setting: "volume", label: "42%" });
  });
});
