// A game stays drawn while it fades out after it closed; its context must
// change nothing from then on.
import { act, cleanup, renderHook as renderHookBare } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi, beforeEach } from "vitest";
import { systemDefaults } from "../stores/system";
import { registerAll } from "./registry";
import { useGameBridge } from "./useGameBridge";
import { testPage, testPanel, withParts } from "../../test/pageParts";
import type { PanelParts } from "../games/panelParts";
import type { PageParts } from "../ui/pageParts";
import type { RenderHookOptions } from "@testing-library/react";

// The parts of the page and of its panel, new for each test.
let page: PageParts = testPage();
let panel: PanelParts = testPanel(page);
beforeEach(() => {
  page = testPage();
  panel = testPanel(page);
});
const renderHook = <Result, Props>(hook: (props: Props) => Result, options: RenderHookOptions<Props> = {}) =>
  renderHookBare(hook, { ...options, wrapper: withParts(page, panel) });

beforeAll(() => registerAll());
afterEach(() => {
  cleanup();
  act(() => {
    panel.session.setState({ active: null, result: null });
    panel.system.setState(systemDefaults());
  });
});

describe("a closed game's context", () => {
  it.each([
    ["cancelled", () => panel.session.getState().cancel()],
    ["replaced by another opening", () => panel.session.getState().open("volume")],
  ])("changes nothing once the game was %s", (_how, close) => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      panel.system.setState({ volume: 30, setVolume });
      panel.session.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    const level = result.current.level!;
    act(() => close());
    const after = panel.session.getState().active;
    level.preview(80);
    level.commit(80);
    level.cancel();
    expect(setVolume).not.toHaveBeenCalled();
    expect(panel.system.getState().volume).toBe(30);
    expect(panel.session.getState().result).toBeNull();
    expect(panel.session.getState().active).toBe(after);
  });

  it("still works while its game is the open one", () => {
    const setVolume = vi.fn(async () => {});
    act(() => {
      panel.system.setState({ volume: 30, setVolume });
      panel.session.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge({ width: 380, height: 268 }));
    act(() => result.current.level!.commit(42));
    expect(setVolume).toHaveBeenCalledWith(42);
    expect(panel.session.getState().result).toEqual({ setting: "volume", label: "42%" });
  });
});
