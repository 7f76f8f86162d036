import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DemoBackend, demoStateKey, loadDemoState, type DemoState } from "./demo";
import { demoApps, demoNetworks, demoTotalBytes, demoUsedBytes } from "./demoData";
import { JoinError } from "./shared";

const GiB = 2 ** 30;

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

// Runs a backend call to its end on the fake clock.
async function settle<T>(promise: Promise<T>, ms = 1000): Promise<T> {
  await vi.advanceTimersByTimeAsync(ms);
  return promise;
}

function stored(): DemoState {
  return JSON.parse(localStorage.getItem(demoStateKey) ?? "null");
}

async function readings(backend: DemoBackend) {
  return settle(
    Promise.all([
      backend.getVolume(),
      backend.getMuted(),
      backend.getBrightness(),
      backend.getWifiState(),
      backend.getNetwork(),
    ]),
  );
}

describe("starting state", () => {
  it("reads the defaults when nothing is stored", async () => {
    expect(await readings(new DemoBackend())).toEqual([72, false, 61, true, { ssid: "Home", hidden: false }]);
  });

  it("lays a partial stored state over the defaults", async () => {
    localStorage.setItem(demoStateKey, JSON.stringify({ volume: 10 }));
    const backend = new DemoBackend();
    expect(await readings(backend)).toEqual([10, false, 61, true, { ssid: "Home", hidden: false }]);
    expect(backend.state.saved).toEqual(["Home"]);
  });

  it.each([
    ["not json", "{volume: 10"],
    ["a JSON null", "null"],
    ["a list", "[1,2,3]"],
    ["a text", '"Home"'],
    ["the empty text", ""],
  ])("falls back to the defaults for %s", (_, text) => {
    localStorage.setItem(demoStateKey, text);
    expect(loadDemoState()).toEqual({
      volume: 72,
      muted: false,
      brightness: 61,
      wifi: true,
      network: "Home",
      saved: ["Home"],
    });
  });

  it("ignores stored fields of the wrong type and keeps the valid ones", () => {
    localStorage.setItem(
      demoStateKey,
      JSON.stringify({ volume: "loud", muted: true, wifi: 1, network: 7, saved: "Home", brightness: 250 }),
    );
    expect(loadDemoState()).toEqual({
      volume: 72,
      muted: true,
      brightness: 100,
      wifi: true,
      network: "Home",
      saved: ["Home"],
    });
  });

  it("applies overrides over the stored state", () => {
    localStorage.setItem(demoStateKey, JSON.stringify({ volume: 10, network: "Guest" }));
    const backend = new DemoBackend({ network: null, saved: [] });
    expect(backend.state).toMatchObject({ volume: 10, network: null, saved: [] });
  });

  it("keeps working in memory when local storage fails", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const backend = new DemoBackend();
    await settle(backend.setVolume(20));
    expect(await settle(backend.getVolume())).toBe(20);
  });
});

describe("changes", () => {
  it("clamps levels and stores the whole state after each change", async () => {
    const backend = new DemoBackend();
    await settle(backend.setVolume(150));
    expect(stored()).toEqual({ ...backend.state, volume: 100 });
    await settle(backend.setBrightness(-4));
    expect(stored()).toMatchObject({ volume: 100, brightness: 0 });
  });

  it("changes nothing before its delay has passed", async () => {
    const backend = new DemoBackend();
    const change = backend.setMuted(true);
    await vi.advanceTimersByTimeAsync(23);
    expect(backend.state.muted).toBe(false);
    await settle(change, 1);
    expect(backend.state.muted).toBe(true);
  });

  it("keeps overlapping changes of different fields", async () => {
    const backend = new DemoBackend();
    await settle(Promise.all([backend.setVolume(5), backend.setMuted(true), backend.setWifiState(false)]));
    expect(backend.state).toMatchObject({ volume: 5, muted: true, wifi: false });
  });

  it("tells subscribers at once and after every change, in subscription order", async () => {
    const backend = new DemoBackend();
    const seen: string[] = [];
    backend.subscribe((s) => seen.push(`a${s.volume}`));
    const off = backend.subscribe((s) => seen.push(`b${s.volume}`));
    await settle(backend.setVolume(30));
    off();
    await settle(backend.setVolume(31));
    expect(seen).toEqual(["a72", "b72", "a30", "b30", "a31"]);
  });

  it("hides the network while Wi-Fi is off and shows it again when on", async () => {
    const backend = new DemoBackend();
    await settle(backend.setWifiState(false));
    expect(await settle(backend.getNetwork())).toEqual({ ssid: null, hidden: false });
    expect(backend.state.network).toBe("Home");
    await settle(backend.setWifiState(true));
    expect(await settle(backend.getNetwork())).toEqual({ ssid: "Home", hidden: false });
  });

  it("reports every setting as simulated", async () => {
    expect(Object.values(await new DemoBackend().capabilities())).toEqual(Array(6).fill("simulated"));
  });
});

describe("joining", () => {
  it.each([
    ["a 7-character password", "1234567", false],
    ["no password", undefined, false],
    ["an 8-character password", "12345678", true],
  ])("a secured network that is not saved with %s", async (_, password, joins) => {
    const backend = new DemoBackend();
    const join = backend.joinNetwork("Cafe_WiFi", password);
    const outcome = settle(
      join.then(
        () => "joined",
        (e: unknown) => e,
      ),
    );
    const result = await outcome;
    if (joins) {
      expect(result).toBe("joined");
      expect(backend.state).toMatchObject({ network: "Cafe_WiFi", saved: ["Home", "Cafe_WiFi"] });
    } else {
      expect(result).toBeInstanceOf(JoinError);
      expect((result as JoinError).message).toBe("could not join Cafe_WiFi");
      expect(backend.state).toMatchObject({ network: "Home", saved: ["Home"] });
    }
  });

  it("joins a saved network without a password and turns Wi-Fi on", async () => {
    const backend = new DemoBackend();
    await settle(backend.joinNetwork("Cafe_WiFi", "12345678"));
    await settle(backend.setWifiState(false));
    await settle(backend.joinNetwork("Cafe_WiFi"));
    expect(backend.state).toMatchObject({ wifi: true, network: "Cafe_WiFi", saved: ["Home", "Cafe_WiFi"] });
    expect(stored().saved).toEqual(["Home", "Cafe_WiFi"]);
  });

  it("joins an open network without a password", async () => {
    const backend = new DemoBackend({ saved: [] });
    await settle(backend.joinNetwork("Hotel_Lobby"));
    expect(backend.state).toMatchObject({ network: "Hotel_Lobby", saved: ["Hotel_Lobby"] });
  });

  it("rejects a name that is not in range after 600 ms", async () => {
    const backend = new DemoBackend();
    let failure: unknown;
    backend.joinNetwork("Nowhere", "long enough").catch((e) => (failure = e));
    await vi.advanceTimersByTimeAsync(599);
    expect(failure).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(failure).toBeInstanceOf(JoinError);
    expect((failure as Error).message).toBe("Nowhere is out of range");
  });
});

describe("scanning", () => {
  it("draws fresh strengths and lists the strongest first, ties in list order", async () => {
    // Home -92, Cafe -40, Guest -66, Neighbours -40, Pretty -92, then -66, -40, -92.
    const draws = [1 - 1e-9, 0, 0.5, 0, 0.9999, 0.5, 0, 0.99999];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift() ?? 0);
    const backend = new DemoBackend();
    const scan = backend.scanNetworks();
    await vi.advanceTimersByTimeAsync(699);
    let done = false;
    void scan.then(() => (done = true));
    await Promise.resolve();
    expect(done).toBe(false);
    const found = await settle(scan, 1);
    expect(found.map((n) => [n.ssid, n.rssi])).toEqual([
      ["Cafe_WiFi", -40],
      ["Neighbours_5G", -40],
      ["Library Public", -40],
      ["Guest", -66],
      ["Airport_Free", -66],
      ["Home", -92],
      ["Pretty Fly for a WiFi", -92],
      ["Hotel_Lobby", -92],
    ]);
    expect(found.filter((n) => n.saved).map((n) => n.ssid)).toEqual(["Home"]);
    expect(found.find((n) => n.ssid === "Hotel_Lobby")?.secure).toBe(false);
  });

  it("keeps every strength within -92..-40 dBm", async () => {
    const backend = new DemoBackend();
    for (let i = 0; i < 5; i++) {
      for (const n of await settle(backend.scanNetworks())) {
        expect(n.rssi).toBeGreaterThanOrEqual(-92);
        expect(n.rssi).toBeLessThanOrEqual(-40);
      }
    }
  });
});

describe("running applications", () => {
  it("has fourteen entries of the expected shapes adding up to 12.53 GiB", () => {
    expect(demoApps.map((a) => a.pid)).toEqual([...Array(14)].map((_, i) => 401 + i));
    expect(demoApps.filter((a) => a.kind === "process").map((a) => a.pid)).toEqual([402, 404, 407, 412]);
    for (const app of demoApps) {
      expect(app.startedAt).toBe(0);
      if (app.kind === "app") {
        expect(app.path).toBe(`/Applications/${app.name}.app`);
        expect(app.bundleId).toMatch(/\S/);
      } else {
        expect(app.bundleId).toBe("");
        expect(app.path.endsWith(`/bin/${app.path.split("/").pop()}`)).toBe(true);
      }
    }
    expect(demoApps[0].bytes).toBe(3.4 * GiB);
    const total = demoApps.reduce((sum, a) => sum + a.bytes, 0);
    expect(total / GiB).toBeCloseTo(12.53, 9);
    expect(demoTotalBytes).toBe(17_179_869_184);
    expect(demoUsedBytes).toBe(14.1 * GiB);
    expect(demoNetworks).toHaveLength(8);
  });

  it("force quit removes the application and its memory until the page is reloaded", async () => {
    const backend = new DemoBackend();
    const browser = (await settle(backend.listApps()))[0];
    await settle(backend.forceQuit(browser));
    const apps = await settle(backend.listApps());
    expect(apps.map((a) => a.pid)).not.toContain(401);
    expect(apps).toHaveLength(13);
    expect((await settle(backend.getMemory())).used).toBe(14.1 * GiB - 3.4 * GiB);

    const reloaded = new DemoBackend();
    expect((await settle(reloaded.listApps()))[0].pid).toBe(401);
    expect(await settle(reloaded.getMemory())).toEqual({ used: 14.1 * GiB, total: 16 * GiB });
  });

  it("answers copies, and force quit of an unknown pid still succeeds", async () => {
    const backend = new DemoBackend();
    const apps = await settle(backend.listApps());
    apps[0].name = "changed";
    expect((await settle(backend.listApps()))[0].name).not.toBe("changed");
    await settle(backend.forceQuit({ ...apps[0], pid: 99999 }));
    expect(await settle(backend.listApps())).toHaveLength(14);
  });

  it("takes 240 ms to force quit", async () => {
    const backend = new DemoBackend();
    let done = false;
    void backend.forceQuit(demoApps[1]).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(239);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });
});
