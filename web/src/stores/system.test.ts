import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Backend, RunningApp } from "../bridge/types";
import { demoDefaults } from "../bridge/demo";
import { NativeBackend } from "../bridge/native";
import { allSimulated } from "../bridge/shared";
import { installSimulatedShell, nativeAnswers } from "../../test/shellDouble";
import { untilState } from "../../test/until";

// A backend whose every answer the test decides.
function fakeBackend(): { [K in keyof Backend]: ReturnType<typeof vi.fn> } {
  return {
    capabilities: vi.fn(async () => ({ ...allSimulated(), volume: "native" })),
    getVolume: vi.fn(async () => 30),
    setVolume: vi.fn(async () => {}),
    getMuted: vi.fn(async () => true),
    setMuted: vi.fn(async () => {}),
    getBrightness: vi.fn(async () => 70),
    setBrightness: vi.fn(async () => {}),
    getWifiState: vi.fn(async () => false),
    setWifiState: vi.fn(async () => {}),
    getNetwork: vi.fn(async () => ({ ssid: "Cafe_WiFi", hidden: false })),
    scanNetworks: vi.fn(async () => [{ ssid: "Guest", secure: true, rssi: -50, saved: false }]),
    joinNetwork: vi.fn(async () => {}),
    getMemory: vi.fn(async () => ({ used: 5, total: 10 })),
    listApps: vi.fn(async () => []),
    forceQuit: vi.fn(async () => {}),
  };
}

let backend = fakeBackend();
// A real backend in the fake's place, for the tests that need one.
let realBackend: Backend | undefined;

// A store over the test's backend, with the module's helpers.
async function freshStore() {
  const system = await import("./system");
  return { ...system, store: system.createSystemStore(realBackend ?? (backend as unknown as Backend)) };
}

const app: RunningApp = {
  pid: 403,
  name: "Chatterbox",
  kind: "app",
  bundleId: "io.chatterbox.desktop",
  path: "/Applications/Chatterbox.app",
  startedAt: 0,
  bytes: 2 ** 30,
};

beforeEach(() => {
  backend = fakeBackend();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("system store", () => {
  it("starts from fixed defaults", async () => {
    const { store, systemDefaults } = await freshStore();
    const { refresh: _r, ...state } = store.getState();
    expect(systemDefaults()).toEqual({
      volume: 50,
      muted: false,
      brightness: 60,
      wifi: true,
      network: null,
      networkHidden: false,
      memory: { used: 0, total: 0 },
      capabilities: allSimulated(),
    });
    expect(state).toMatchObject(systemDefaults());
  });

  it("refreshes all seven values in one update", async () => {
    const { store } = await freshStore();
    const updates: unknown[] = [];
    store.subscribe((s) => updates.push(s));
    await store.getState().refresh();
    expect(updates).toHaveLength(1);
    expect(store.getState()).toMatchObject({
      volume: 30,
      muted: true,
      brightness: 70,
      wifi: false,
      network: "Cafe_WiFi",
      networkHidden: false,
      memory: { used: 5, total: 10 },
      capabilities: { volume: "native", mute: "simulated" },
    });
  });

  it("follows the network from a hidden one to none and back over three refreshes", async () => {
    const { store } = await freshStore();
    const seen: [string | null, boolean][] = [];
    for (const network of [
      { ssid: null, hidden: true },
      { ssid: null, hidden: false },
      { ssid: null, hidden: true },
    ]) {
      backend.getNetwork.mockResolvedValue(network);
      await store.getState().refresh();
      const { network: name, networkHidden } = store.getState();
      seen.push([name, networkHidden]);
    }
    expect(seen).toEqual([
      [null, true],
      [null, false],
      [null, true],
    ]);
  });

  it("keeps the fields whose readings failed", async () => {
    const { store } = await freshStore();
    await store.getState().refresh();
    backend.getMemory.mockRejectedValue(new Error("gone"));
    backend.getNetwork.mockImplementation(() => {
      throw new Error("thrown at once");
    });
    backend.getVolume.mockResolvedValue(44);
    backend.getWifiState.mockResolvedValue(true);
    await store.getState().refresh();
    expect(store.getState()).toMatchObject({
      volume: 44,
      wifi: true,
      memory: { used: 5, total: 10 },
      network: "Cafe_WiFi",
    });
  });

  it("keeps the defaults when every reading fails", async () => {
    for (const name of [
      "capabilities",
      "getVolume",
      "getMuted",
      "getBrightness",
      "getWifiState",
      "getNetwork",
      "getMemory",
    ] as const) {
      backend[name].mockRejectedValue(new Error("down"));
    }
    const { store, systemDefaults } = await freshStore();
    await store.getState().refresh();
    expect(store.getState()).toMatchObject(systemDefaults());
  });

  // The mark comes with the value it belongs to, not one opening later.
  it("marks a setting simulated in the refresh whose native reading of it failed", async () => {
    const shell = installSimulatedShell({
      answers: {
        ...nativeAnswers({ brightness: 80 }),
        get_brightness: { error: { kind: "io", message: "no backlight" } },
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    realBackend = new NativeBackend();
    try {
      const { store } = await freshStore();
      await store.getState().refresh();
      expect(store.getState()).toMatchObject({
        brightness: demoDefaults.brightness,
        volume: 35,
        capabilities: { brightness: "simulated", volume: "native", mute: "native" },
      });
      expect(warn).toHaveBeenCalledTimes(1);
      expect(shell.commands().filter((name) => name === "capabilities")).toHaveLength(1);
    } finally {
      realBackend = undefined;
      shell.uninstall();
      warn.mockRestore();
    }
  });

  it("starts the seven readings together", async () => {
    let release: () => void = () => {};
    backend.capabilities.mockReturnValue(new Promise((resolve) => (release = () => resolve(allSimulated()))));
    const { store } = await freshStore();
    const refresh = store.getState().refresh();
    await Promise.resolve();
    await Promise.resolve();
    for (const name of ["getVolume", "getMuted", "getBrightness", "getWifiState", "getNetwork", "getMemory"] as const) {
      expect(backend[name]).toHaveBeenCalledTimes(1);
    }
    release();
    await refresh;
  });

  it("shows a new level at once, rounded and unclamped, before the backend answers", async () => {
    let finish: () => void = () => {};
    backend.setVolume.mockReturnValue(new Promise<void>((resolve) => (finish = resolve)));
    const { store } = await freshStore();
    const change = store.getState().setVolume(104.6);
    expect(store.getState().volume).toBe(105);
    expect(backend.setVolume).toHaveBeenCalledWith(104.6);
    let done = false;
    void change.then(() => (done = true));
    await Promise.resolve();
    expect(done).toBe(false);
    finish();
    await change;
    await store.getState().setBrightness(-2.5);
    expect(store.getState().brightness).toBe(-2);
    await store.getState().setMuted(true);
    await store.getState().setWifi(false);
    expect(store.getState()).toMatchObject({ muted: true, wifi: false });
    expect(backend.setWifiState).toHaveBeenCalledWith(false);
  });

  it("re-reads the capabilities after a scan", async () => {
    const { store } = await freshStore();
    backend.capabilities.mockResolvedValue({ ...allSimulated(), wifi: "native" });
    const networks = await store.getState().scanNetworks();
    expect(networks.map((n) => n.ssid)).toEqual(["Guest"]);
    expect(store.getState().capabilities.wifi).toBe("native");
  });

  it("shows a joined network at once and leaves the store alone when joining fails", async () => {
    const { store } = await freshStore();
    store.getState().patch({ wifi: false, network: null, networkHidden: true });
    await store.getState().joinNetwork("Home", "12345678");
    expect(backend.joinNetwork).toHaveBeenCalledWith("Home", "12345678");
    expect(store.getState()).toMatchObject({ network: "Home", networkHidden: false, wifi: true });

    const failure = new Error("could not join Guest");
    backend.joinNetwork.mockRejectedValue(failure);
    await expect(store.getState().joinNetwork("Guest")).rejects.toBe(failure);
    expect(store.getState().network).toBe("Home");
  });

  it("reads memory at once after a force quit and again 1.2 s later", async () => {
    vi.useFakeTimers();
    const { store } = await freshStore();
    backend.getMemory.mockResolvedValueOnce({ used: 4, total: 10 }).mockResolvedValueOnce({ used: 3, total: 10 });
    await store.getState().forceQuit(app);
    expect(backend.forceQuit).toHaveBeenCalledWith(app);
    expect(store.getState().memory).toEqual({ used: 4, total: 10 });
    await vi.advanceTimersByTimeAsync(1199);
    expect(backend.getMemory).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.getMemory).toHaveBeenCalledTimes(2);
    expect(store.getState().memory).toEqual({ used: 3, total: 10 });
  });

  it("passes a force quit failure on without re-reading memory", async () => {
    vi.useFakeTimers();
    const { store } = await freshStore();
    const failure = { kind: "platform", message: "not permitted" };
    backend.forceQuit.mockRejectedValue(failure);
    await expect(store.getState().forceQuit(app)).rejects.toBe(failure);
    await vi.advanceTimersByTimeAsync(2000);
    expect(backend.getMemory).not.toHaveBeenCalled();
  });

  it("keeps memory when a re-read fails", async () => {
    const { store } = await freshStore();
    store.getState().patch({ memory: { used: 9, total: 10 } });
    backend.getMemory.mockRejectedValue(new Error("no figures"));
    await expect(store.getState().forceQuit(app)).resolves.toBeUndefined();
    expect(store.getState().memory).toEqual({ used: 9, total: 10 });
  });
});

describe("startSystem", () => {
  it("begins the first refresh over the backend of where the page runs and hands the view its start once", async () => {
    const shell = installSimulatedShell({ answers: nativeAnswers() });
    try {
      const { startSystem } = await import("./system");
      const first = Promise.resolve({ ...allSimulated(), volume: "native" });
      const started = startSystem(true, first);
      await untilState(started.store, (state) => state.volume === 35);
      expect(started.store.getState().capabilities.volume).toBe("native");
      // The early answer stood in for the capabilities command.
      expect(shell.commands()).not.toContain("capabilities");
      expect([started.takeStartRefresh(), started.takeStartRefresh()]).toEqual([true, false]);
    } finally {
      shell.uninstall();
    }
  });
});

describe("readSetting and applySetting", () => {
  it("reads and changes the four adjustable settings by key", async () => {
    const { store, readSetting, applySetting } = await freshStore();
    const state = store.getState();
    expect(
      ["volume", "mute", "brightness", "wifi", "network", "memory"].map((k) => readSetting(state, k as never)),
    ).toEqual([50, false, 60, true, undefined, undefined]);
    await applySetting(state, "volume", 12);
    await applySetting(state, "mute", true);
    await applySetting(state, "brightness", 90);
    await applySetting(state, "wifi", false);
    expect(applySetting(state, "network", 1)).toBeUndefined();
    expect(applySetting(state, "memory", 1)).toBeUndefined();
    expect(store.getState()).toMatchObject({ volume: 12, muted: true, brightness: 90, wifi: false });
    expect(backend.setBrightness).toHaveBeenCalledWith(90);
  });
});

describe("formatBytes", () => {
  it.each([
    [1_610_612_736, "1.5 GB"],
    [14.1 * 2 ** 30, "14.1 GB"],
    [2 ** 30, "1.0 GB"],
    [1_073_741_823, "1024 MB"],
    [157_286_400, "150 MB"],
    [300 * 2 ** 20, "300 MB"],
    [524_288, "1 MB"],
    [0, "1 MB"],
  ])("%s bytes is %s", async (bytes, text) => {
    const { formatBytes } = await freshStore();
    expect(formatBytes(bytes)).toBe(text);
  });
});
