import { act, cleanup } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { silentSounds } from "../sound";
import { systemDefaults } from "../stores/system";
import { RecordingAudioContext } from "../../test/audioDouble";
import { registerAll } from "./registry";
import { useGameBridge } from "./useGameBridge";
import { partsForEachTest } from "../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest();
const { renderHook } = parts;

const w = window as unknown as { AudioContext?: unknown };

beforeAll(() => registerAll());

afterEach(() => {
  cleanup();
  act(() => {
    parts.panel.session.setState({ active: null, result: null });
    parts.page.settings.setState({ soundsEnabled: false });
    parts.panel.system.setState(systemDefaults());
  });
  delete w.AudioContext;
});

describe("useGameBridge", () => {
  it("hands out the same context until something it is made from changes", () => {
    const bounds = { width: 380, height: 268 };
    act(() => {
      parts.panel.system.setState({ volume: 64 });
      parts.panel.session.getState().open("volume");
    });
    const { result, rerender } = renderHook(({ b }) => useGameBridge(b), { initialProps: { b: bounds } });
    const first = result.current.level!;
    expect(first.initial).toBe(64);
    expect(first.sounds).toBe(silentSounds);
    rerender({ b: bounds });
    expect(result.current.level).toBe(first);
    rerender({ b: { width: 380, height: 300 } });
    expect(result.current.level).not.toBe(first);
    expect(result.current.level!.bounds.height).toBe(300);
  });

  it("uses the shared engine only while interaction sounds are on", async () => {
    w.AudioContext = RecordingAudioContext;
    RecordingAudioContext.instances = [];
    const bounds = { width: 380, height: 268 };
    act(() => {
      parts.panel.session.getState().open("brightness");
    });
    const { result } = renderHook(() => useGameBridge(bounds));
    expect(result.current.level!.sounds).toBe(silentSounds);
    expect(RecordingAudioContext.instances).toHaveLength(0);
    await act(async () => parts.page.settings.setState({ soundsEnabled: true }));
    const sounds = result.current.level!.sounds;
    expect(sounds).not.toBe(silentSounds);
    expect(sounds.enabled).toBe(true);
    expect(RecordingAudioContext.instances).toHaveLength(1);
    await act(async () => parts.page.settings.setState({ soundsEnabled: false }));
    expect(result.current.level!.sounds).toBe(silentSounds);
  });

  it("hands every memory game of the page the same tower layout memory, and another page its own", () => {
    const bounds = { width: 760, height: 536 };
    act(() => {
      parts.panel.session.getState().open("memory");
    });
    const { result } = renderHook(() => useGameBridge(bounds));
    const first = result.current.memory!;
    act(() => {
      parts.panel.session.getState().cancel();
      parts.panel.session.getState().open("memory");
    });
    const second = result.current.memory!;
    expect(second).not.toBe(first);
    expect(second.towerLayouts).toBe(first.towerLayouts);
    const otherPage = renderHook(() => useGameBridge(bounds));
    expect(otherPage.result.current.memory!.towerLayouts).not.toBe(first.towerLayouts);
  });

  it("offers nothing before the stage is measured", () => {
    act(() => {
      parts.panel.session.getState().open("volume");
    });
    const { result } = renderHook(() => useGameBridge(null));
    expect(result.current).toEqual({ level: null, toggle: null, network: null, memory: null });
  });

  it("keeps the previewed flag across renders, so cancel restores through the store", () => {
    act(() => {
      parts.panel.system.setState({ volume: 30 });
      parts.panel.session.getState().open("volume");
    });
    const bounds = { width: 380, height: 268 };
    const { result } = renderHook(() => useGameBridge(bounds));
    act(() => result.current.level!.preview(80));
    expect(parts.panel.system.getState().volume).toBe(80);
    act(() => result.current.level!.cancel());
    expect(parts.panel.system.getState().volume).toBe(30);
    expect(parts.panel.session.getState().active).toBeNull();
  });
});
