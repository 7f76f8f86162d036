// A game stays drawn while it fades out after it closed; its context must
// change nothing from then on.
import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { systemDefaults } from "../stores/system";
import { registerAll } from "./registry";
import { useGameBridge } from "./useGameBridge";
import { partsForEachTest } from "../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest();
const { renderHook } = parts;

beforeAll(() => registerAll());
afterEach(() => {
  cleanup();
  act(() => {
    parts.panel.session.setState({ active: null, result: null });
    parts.panel.system.setState(systemDefaults());
  });
});

describe("a closed game's context", () => {
  it.each([
    ["cancelled", () => parts.panel.session.getState().cancel()],
    ["replaced by another opening", () => parts.panel.session.getState().open("volume")],
  ])("changes nothing once the game was %s", (_how, close) => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      parts.panel.system.setState({ volume: 30, setVolume });
      parts.panel.session.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    const level = result.current.level!;
    act(() => close());
    const after = parts.panel.session.getState().active;
    level.preview(80);
    level.commit(80);
    level.cancel();
    expect(setVolume).not.toHaveBeenCalled();
    expect(parts.panel.system.getState().volume).toBe(30);
    expect(parts.panel.session.getState().result).toBeNull();
    expect(parts.panel.session.getState().active).toBe(after);
  });

  it("still works while its game is the open one", () => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      parts.panel.system.setState({ volume: 30, setVolume });
      parts.panel.session.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    act(() => result.current.level!.commit(42));
    expect(setVolume).toHaveBeenCalledWith(42);
    expect(parts.panel.session.getState().result).toEqual({ setting: "volume", label: "42%" });
  });
});
