import { describe, expect, it, vi } from "vitest";
import { silentSounds } from "../sound";
import { makeGameBridge, type PreviewMemory, type SystemAccess } from "./gameContexts";
import { difficultyTable } from "./difficulty";
import { toggleResultLabel } from "./contexts";
import type { ActiveGame, GameDefinition, SettingKey } from "./types";

function active(setting: SettingKey, kind: GameDefinition["kind"] = "level"): ActiveGame {
  return {
    key: 1,
    setting,
    game: { kind, id: `${setting}.x`, setting, title: "", hint: "", Component: () => null },
    chances: () => () => 0.5,
  };
}

function setUp(setting: SettingKey, values: Record<string, unknown> = {}) {
  const state: Record<string, unknown> = {
    volume: 30,
    muted: false,
    brightness: 60,
    wifi: true,
    network: "Home",
    memory: { used: 5, total: 16 },
    ...values,
  };
  const applied: [SettingKey, unknown][] = [];
  const field = { volume: "volume", brightness: "brightness", mute: "muted", wifi: "wifi" } as Record<string, string>;
  const system: SystemAccess = {
    read: (s) => state[field[s]] as number | boolean | undefined,
    apply: (s, v) => {
      applied.push([s, v]);
      state[field[s]] = v;
      return Promise.resolve();
    },
    patch: (fields) => Object.assign(state, fields),
    network: () => ({ network: state.network as string | null, wifi: state.wifi as boolean }),
    memory: () => state.memory as { used: number; total: number },
    scanNetworks: vi.fn(() => Promise.resolve([])),
    joinNetwork: vi.fn(() => Promise.reject(new Error("wrong password"))),
    listApps: vi.fn(() => Promise.resolve([])),
    forceQuit: vi.fn(() => Promise.resolve()),
  };
  const memory: PreviewMemory = { lastPreviewAt: 0, previewed: false };
  const towerLayouts = { lastFirst: null };
  let clock = 1_000_000;
  const cancel = vi.fn();
  const finish = vi.fn();
  const opened = active(setting);
  const build = () =>
    makeGameBridge({
      active: opened,
      bounds: { width: 380, height: 268 },
      reducedMotion: false,
      sounds: silentSounds,
      cancel,
      finish,
      system,
      memory,
      towerLayouts,
      now: () => clock,
    });
  return {
    opened,
    state,
    applied,
    memory,
    towerLayouts,
    cancel,
    finish,
    system,
    build,
    tick: (ms: number) => (clock += ms),
  };
}

describe("makeGameBridge", () => {
  it("offers no context without an open game or before the stage is measured", () => {
    const { system, memory, towerLayouts, cancel, finish } = setUp("volume");
    const base = {
      reducedMotion: false,
      sounds: silentSounds,
      cancel,
      finish,
      system,
      memory,
      towerLayouts,
      now: () => 0,
    };
    for (const bridge of [
      makeGameBridge({ ...base, active: null, bounds: { width: 1, height: 1 } }),
      makeGameBridge({ ...base, active: active("volume"), bounds: null }),
    ]) {
      expect(bridge).toEqual({ level: null, toggle: null, network: null, memory: null });
    }
  });

  it.each([
    ["volume", "level"],
    ["brightness", "level"],
    ["mute", "toggle"],
    ["wifi", "toggle"],
    ["network", "network"],
    ["memory", "memory"],
  ] as const)("gives a %s game the %s context only", (setting, context) => {
    const t = setUp(setting);
    const bridge = t.build();
    for (const key of ["level", "toggle", "network", "memory"] as const) {
      expect(bridge[key] !== null).toBe(key === context);
    }
    const ctx = bridge[context]!;
    expect(ctx.difficulty).toBe(difficultyTable);
    expect(ctx.setting).toBe(setting);
    expect(ctx.bounds).toEqual({ width: 380, height: 268 });
  });

  it("sends a preview to the backend at most every 90 ms and only patches in between", () => {
    const t = setUp("volume");
    const level = t.build().level!;
    expect(level.initial).toBe(30);
    level.preview(40.4);
    t.tick(30);
    level.preview(55.5);
    expect(t.applied).toEqual([["volume", 40]]);
    expect(t.state.volume).toBe(56);
    t.tick(59);
    level.preview(60);
    expect(t.applied).toHaveLength(1);
    t.tick(1);
    level.preview(61);
    expect(t.applied).toEqual([
      ["volume", 40],
      ["volume", 61],
    ]);
  });

  it.each([
    [42.5, 43, "43%"],
    [-3, 0, "0%"],
    [180, 100, "100%"],
    [49.49, 49, "49%"],
  ])("commits %s as %s and flashes %s", (value, applied, label) => {
    const t = setUp("brightness");
    t.build().level!.commit(value);
    expect(t.applied).toEqual([["brightness", applied]]);
    expect(t.finish).toHaveBeenCalledWith({ setting: "brightness", label });
  });

  it("restores the opening value on cancel after a preview, and only then", () => {
    const t = setUp("volume");
    const level = t.build().level!;
    level.preview(80);
    level.cancel();
    expect(t.applied).toEqual([
      ["volume", 80],
      ["volume", 30],
    ]);
    expect(t.cancel).toHaveBeenCalledTimes(1);
    // The next game starts with the flag clear: cancelling changes nothing.
    const next = t.build().level!;
    next.cancel();
    expect(t.applied).toHaveLength(2);
    expect(t.cancel).toHaveBeenCalledTimes(2);
  });

  it("clears the previewed flag on commit", () => {
    const t = setUp("volume");
    const level = t.build().level!;
    level.preview(70);
    level.commit(70);
    expect(t.memory.previewed).toBe(false);
  });

  it.each([
    ["mute", false, true, "Muted"],
    ["mute", true, false, "Unmuted"],
    ["wifi", true, false, "Off"],
    ["wifi", false, true, "On"],
  ] as const)("a %s game starting at %s targets %s and flashes %s", (setting, initial, target, label) => {
    const t = setUp(setting, setting === "mute" ? { muted: initial } : { wifi: initial });
    const toggle = t.build().toggle!;
    expect(toggle.initial).toBe(initial);
    expect(toggle.target).toBe(target);
    toggle.commit(target);
    expect(t.applied).toEqual([[setting, target]]);
    expect(t.finish).toHaveBeenCalledWith({ setting, label });
    expect(toggleResultLabel(setting, target)).toBe(label);
  });

  it("lets a network game join, and flashes the name without changing a setting", async () => {
    const t = setUp("network");
    const network = t.build().network!;
    expect(network.current).toBe("Home");
    expect(network.wifiOn).toBe(true);
    await expect(network.join("Cafe", "pw")).rejects.toThrow("wrong password");
    expect(t.system.joinNetwork).toHaveBeenCalledWith("Cafe", "pw");
    network.commit("Home");
    expect(t.finish).toHaveBeenCalledWith({ setting: "network", label: "Home" });
    expect(t.applied).toEqual([]);
  });

  it("passes the memory figures and names the quit application", () => {
    const t = setUp("memory");
    const memory = t.build().memory!;
    expect([memory.used, memory.total]).toEqual([5, 16]);
    memory.commit("Safari");
    expect(t.finish).toHaveBeenCalledWith({ setting: "memory", label: "Quit Safari" });
    // Every memory game of the page shares the page's layout memory.
    expect(memory.towerLayouts).toBe(t.towerLayouts);
    expect(t.build().memory!.towerLayouts).toBe(t.towerLayouts);
  });
});
