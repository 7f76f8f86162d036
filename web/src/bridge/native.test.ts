import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, nativeAnswers, type InstalledShell } from "../../test/shellDouble";
import { demoApps } from "./demoData";
import { demoStateKey } from "./demo";
import { sendFirstCapabilities } from "./firstCapabilities";
import { NativeBackend } from "./native";
import { JoinError } from "./shared";

let shell: InstalledShell;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  shell = installSimulatedShell({ answers: nativeAnswers({ volume: 35, brightness: 80 }) });
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

const settingCommands = (s: InstalledShell) => s.commands().filter((c) => c !== "capabilities");

describe("capability cache", () => {
  it("asks the shell once, also for calls made while the answer is on its way", async () => {
    const backend = new NativeBackend();
    await Promise.all([backend.getVolume(), backend.getMuted(), backend.capabilities()]);
    await backend.getBrightness();
    expect(shell.commands().filter((c) => c === "capabilities")).toHaveLength(1);
    expect(await backend.capabilities()).toMatchObject({ volume: "native", memory: "native" });
  });

  it("takes the capabilities the page's entry sent for as its first answer, once", async () => {
    const first = sendFirstCapabilities();
    expect(shell.commands()).toEqual(["capabilities"]);
    const backend = new NativeBackend(first);
    expect(await backend.getVolume()).toBe(35);
    expect(shell.commands().filter((c) => c === "capabilities")).toHaveLength(1);
    // A second backend (a later page's) asks again: the early answer was its first's.
    await new NativeBackend().capabilities();
    expect(shell.commands().filter((c) => c === "capabilities")).toHaveLength(2);
  });

  it("reads native values through their commands when every probe succeeded", async () => {
    const backend = new NativeBackend();
    expect(
      await Promise.all([
        backend.getVolume(),
        backend.getMuted(),
        backend.getBrightness(),
        backend.getWifiState(),
        backend.getNetwork(),
        backend.getMemory(),
      ]),
    ).toEqual([35, false, 80, true, { ssid: "Office", hidden: false }, { used: 8 * 2 ** 30, total: 32 * 2 ** 30 }]);
    expect(shell.commands().sort()).toEqual(
      ["capabilities", "get_brightness", "get_memory", "get_muted", "get_network", "get_volume", "get_wifi"].sort(),
    );
    expect(warn).not.toHaveBeenCalled();
  });

  it("treats every setting as simulated when the probe fails and then sends nothing", async () => {
    shell.config.answers.capabilities = { error: { kind: "platform", message: "no probe" } };
    const backend = new NativeBackend();
    expect(Object.values(await backend.capabilities())).toEqual(Array(6).fill("simulated"));
    await backend.getVolume();
    await backend.setBrightness(10);
    await backend.getNetwork();
    expect(shell.commands()).toEqual(["capabilities"]);
    expect(warn).not.toHaveBeenCalled();
  });

  const allNative = {
    volume: "native",
    mute: "native",
    brightness: "native",
    wifi: "native",
    network: "native",
    memory: "native",
  };
  it.each([
    ["null", null, []],
    ["a text", "native", []],
    ["a list", ["native"], []],
    [
      "a record without a setting",
      { ...allNative, mute: undefined },
      ["volume", "brightness", "wifi", "network", "memory"],
    ],
    [
      "a malformed setting",
      { ...allNative, wifi: "NATIVE", memory: true },
      ["volume", "mute", "brightness", "network"],
    ],
  ] as [string, unknown, string[]][])(
    "counts a setting as simulated when the answer is %s",
    async (_what, answer, native) => {
      shell.config.answers.capabilities = { result: answer };
      const backend = new NativeBackend();
      const capabilities = await backend.capabilities();
      expect(Object.keys(capabilities)).toEqual(["volume", "mute", "brightness", "wifi", "network", "memory"]);
      expect(
        Object.entries(capabilities)
          .filter(([, support]) => support === "native")
          .map(([key]) => key),
      ).toEqual(native);
      expect(await backend.getVolume()).toBe(native.includes("volume") ? 35 : 72);
    },
  );

  it("answers simulated settings from the fallback without a command", async () => {
    shell.config.answers.capabilities.result = {
      ...(shell.config.answers.capabilities.result as object),
      volume: "simulated",
    };
    const backend = new NativeBackend();
    expect(await backend.getVolume()).toBe(72);
    expect(await backend.getBrightness()).toBe(80);
    expect(settingCommands(shell)).toEqual(["get_brightness"]);
  });
});

describe("downgrade after a failing native call", () => {
  it("warns once, falls back, and never sends that setting's commands again", async () => {
    shell.config.answers.get_brightness = { error: { kind: "platform", message: "no display" } };
    const backend = new NativeBackend();
    expect(await backend.getBrightness()).toBe(61);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(
      "[quibblepad] get_brightness failed, falling back to simulated brightness:",
      "platform: no display",
    );
    expect((await backend.capabilities()).brightness).toBe("simulated");
    expect((await backend.capabilities()).volume).toBe("native");

    await backend.setBrightness(33.4);
    expect(await backend.getBrightness()).toBe(33);
    expect(shell.commands().filter((c) => c.includes("brightness"))).toEqual(["get_brightness"]);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("hands on a rejection that is not a command error as it stands", async () => {
    shell.config.answers.set_volume = { error: "invalid args `value` for command `set_volume`" };
    const backend = new NativeBackend();
    await expect(backend.setVolume(40)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      "[quibblepad] set_volume failed, falling back to simulated volume:",
      "invalid args `value` for command `set_volume`",
    );
    expect(await backend.getVolume()).toBe(40);
  });

  it("lets calls already on their way each warn and fall back on their own", async () => {
    shell.config.answers.get_volume = { error: { kind: "command", message: "osascript failed" } };
    const backend = new NativeBackend();
    await backend.capabilities();
    await Promise.all([backend.getVolume(), backend.getVolume()]);
    expect(shell.commands().filter((c) => c === "get_volume")).toHaveLength(2);
    expect(warn).toHaveBeenCalledTimes(2);
    await backend.getVolume();
    expect(shell.commands().filter((c) => c === "get_volume")).toHaveLength(2);
  });

  it("downgrades network after a failing scan", async () => {
    shell.config.answers.scan_networks = { error: { kind: "platform", message: "no interface" } };
    vi.useFakeTimers();
    const backend = new NativeBackend();
    const scan = backend.scanNetworks();
    await vi.advanceTimersByTimeAsync(700);
    expect((await scan).map((n) => n.ssid)).toContain("Hotel_Lobby");
    expect((await backend.capabilities()).network).toBe("simulated");
  });
});

describe("arguments", () => {
  it.each([
    [104.6, 100],
    [-3, 0],
    [49.5, 50],
  ])("setVolume(%s) sends %s", async (input, sent) => {
    const backend = new NativeBackend();
    await backend.setVolume(input);
    await backend.setBrightness(input);
    expect(shell.calls.find((c) => c.cmd === "set_volume")?.args).toEqual({ value: sent });
    expect(shell.calls.find((c) => c.cmd === "set_brightness")?.args).toEqual({ value: sent });
  });

  it("sends mute and Wi-Fi switches as they are, and resolves with nothing", async () => {
    const backend = new NativeBackend();
    await expect(backend.setMuted(true)).resolves.toBeUndefined();
    await expect(backend.setWifiState(false)).resolves.toBeUndefined();
    expect(shell.calls.filter((c) => c.cmd.startsWith("set_")).map((c) => [c.cmd, c.args])).toEqual([
      ["set_muted", { muted: true }],
      ["set_wifi", { enabled: false }],
    ]);
  });

  it("sends only the identity fields of an application to force quit", async () => {
    const backend = new NativeBackend();
    const app = { ...demoApps[0], startedAt: 1_700_000_000_000_000 };
    await backend.forceQuit(app);
    expect(shell.calls.find((c) => c.cmd === "force_quit")?.args).toEqual({
      pid: 401,
      kind: "app",
      bundleId: app.bundleId,
      startedAt: 1_700_000_000_000_000,
      path: app.path,
    });
  });

  it("sends a null password when none is given", async () => {
    const backend = new NativeBackend();
    await backend.joinNetwork("Office");
    await backend.joinNetwork("Office", "hunter22");
    expect(shell.calls.filter((c) => c.cmd === "join_network").map((c) => c.args)).toEqual([
      { ssid: "Office", password: null },
      { ssid: "Office", password: "hunter22" },
    ]);
  });
});

describe("joining and force quit never fall back", () => {
  it("turns a join error into a JoinError and keeps the network native", async () => {
    shell.config.answers.join_network = { error: { kind: "join", message: "wrong password for Office" } };
    const backend = new NativeBackend();
    const failure = await backend.joinNetwork("Office", "wrong-one").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(JoinError);
    expect((failure as Error).message).toBe("wrong password for Office");
    expect((await backend.capabilities()).network).toBe("native");
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([[{ kind: "platform", message: "no Wi-Fi interface" }], ["invalid args `ssid` for command `join_network`"]])(
    "rethrows any other join rejection unchanged: %j",
    async (error) => {
      shell.config.answers.join_network = { error };
      const backend = new NativeBackend();
      await expect(backend.joinNetwork("Office", "x")).rejects.toEqual(error);
      expect((await backend.capabilities()).network).toBe("native");
    },
  );

  it("passes a force quit failure on unchanged", async () => {
    const error = { kind: "platform", message: "not permitted" };
    shell.config.answers.force_quit = { error };
    const backend = new NativeBackend();
    await expect(backend.forceQuit(demoApps[2])).rejects.toEqual(error);
    expect((await backend.capabilities()).memory).toBe("native");
    expect(warn).not.toHaveBeenCalled();
  });

  it("answers joins from the fallback while network is simulated", async () => {
    shell.config.answers.capabilities.result = {
      ...(shell.config.answers.capabilities.result as object),
      network: "simulated",
    };
    vi.useFakeTimers();
    const backend = new NativeBackend();
    const join = backend.joinNetwork("Cafe_WiFi", "short").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(600);
    expect(await join).toBeInstanceOf(JoinError);
    expect(shell.commands()).toEqual(["capabilities"]);
  });
});

describe("joined network", () => {
  it.each([
    ["a network whose name the system withholds", { ssid: null, hidden: true }],
    ["no network joined", { ssid: null, hidden: false }],
  ])("passes on %s as the system reports it", async (_what, network) => {
    shell.config.answers.get_network = { result: network };
    expect(await new NativeBackend().getNetwork()).toEqual(network);
  });

  it("reports no network, not a hidden one, once a failing reading falls back", async () => {
    shell.config.answers.get_network = { error: { kind: "platform", message: "no wireless device" } };
    vi.useFakeTimers();
    const reading = new NativeBackend().getNetwork();
    await vi.advanceTimersByTimeAsync(24);
    expect(await reading).toEqual({ ssid: null, hidden: false });
    expect(warn).toHaveBeenCalledTimes(1);
  });
});

describe("simulated fallback", () => {
  it("starts unjoined with no saved networks and reports no network, not a hidden one", async () => {
    localStorage.setItem(demoStateKey, JSON.stringify({ volume: 12, network: "Home", saved: ["Home"] }));
    shell.config.answers.capabilities = { error: "refused" };
    vi.useFakeTimers();
    const backend = new NativeBackend();
    const readings = Promise.all([backend.getVolume(), backend.getNetwork()]);
    await vi.advanceTimersByTimeAsync(24);
    expect(await readings).toEqual([12, { ssid: null, hidden: false }]);

    const join = backend.joinNetwork("Home").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(600);
    expect(await join).toMatchObject({ name: "JoinError", message: "could not join Home" });
    const joined = backend.joinNetwork("Guest", "12345678");
    await vi.advanceTimersByTimeAsync(700);
    await joined;
    const after = backend.getNetwork();
    await vi.advanceTimersByTimeAsync(24);
    expect(await after).toEqual({ ssid: "Guest", hidden: false });
  });
});
