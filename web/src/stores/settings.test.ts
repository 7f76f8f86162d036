import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";
import { untilState } from "../../test/until";
import { pageHost } from "../bridge/host";
import { pageTextStorage, type TextStorage } from "../bridge/textStorage";
import { isNativeShell } from "../shell/core";
import { createSettingsStore, type PersistedSettings } from "./settings";

let shell: InstalledShell | undefined;

beforeEach(() => {
  localStorage.clear();
});
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.restoreAllMocks();
  localStorage.clear();
});

const defaults = {
  soundsEnabled: false,
  randomizeGames: true,
  gameWeights: {},
  launchAtLogin: false,
  shareStats: true,
};

function envelope(state: unknown, version: unknown = 0): string {
  return JSON.stringify({ state, version });
}

// A fresh page's settings, over the storage and host its start chooses by
// where it runs; the store starts its first read at once.
async function freshPage(before?: (texts: TextStorage) => void) {
  const inShell = isNativeShell();
  const texts = pageTextStorage(inShell);
  before?.(texts);
  return { texts, store: createSettingsStore(texts, pageHost(inShell)) };
}

async function hydratedPage(before?: (texts: TextStorage) => void) {
  const page = await freshPage(before);
  await untilState(page.store, (state) => state.hydrated);
  return page;
}

// A hydrated page that counts every write to the store's storage, those made
// while it first reads included; `ended` resolves once every write so far
// (with its save and its emission) has finished.
async function hydratedPageCountingWrites() {
  const pending: Promise<void>[] = [];
  const writes = { count: 0, ended: () => Promise.all(pending) };
  const page = await hydratedPage((texts) => {
    const original = texts.setItem.bind(texts);
    vi.spyOn(texts, "setItem").mockImplementation((key, text) => {
      writes.count++;
      const write = original(key, text);
      pending.push(write);
      return write;
    });
  });
  return { ...page, writes };
}

function persisted(state: PersistedSettings) {
  const { soundsEnabled, randomizeGames, gameWeights, launchAtLogin, shareStats } = state;
  return { soundsEnabled, randomizeGames, gameWeights, launchAtLogin, shareStats };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("in a browser", () => {
  it("renders from the defaults on first run and creates the key at the first change", async () => {
    const { store } = await hydratedPage();
    expect(persisted(store.getState())).toEqual(defaults);
    expect(localStorage.getItem("settings")).toBeNull();

    store.getState().set("soundsEnabled", true);
    await flush();
    expect(localStorage.getItem("settings")).toBe(
      '{"state":{"soundsEnabled":true,"randomizeGames":true,"gameWeights":{},' +
        '"launchAtLogin":false,"shareStats":true},"version":0}',
    );
  });

  it("loads a stored envelope and keeps fields it lacks at their values", async () => {
    localStorage.setItem(
      "settings",
      envelope({ soundsEnabled: true, randomizeGames: false, gameWeights: { "volume.dice": 3 }, launchAtLogin: true }),
    );
    const { store } = await hydratedPage();
    expect(persisted(store.getState())).toEqual({
      soundsEnabled: true,
      randomizeGames: false,
      gameWeights: { "volume.dice": 3 },
      launchAtLogin: true,
      shareStats: true,
    });
  });

  it.each([
    ["a text that is not JSON", "{state: oops"],
    ["another version", envelope({ soundsEnabled: true }, 1)],
    ["JSON null", "null"],
    ["a list", "[true]"],
    ["a state that is not a record", envelope("soundsEnabled")],
    ["a number", "42"],
  ])("starts from the defaults for %s and replaces it at the next save", async (_, text) => {
    localStorage.setItem("settings", text);
    const { store } = await hydratedPage();
    expect(persisted(store.getState())).toEqual(defaults);
    expect(localStorage.getItem("settings")).toBe(text);

    store.getState().set("shareStats", false);
    await flush();
    expect(JSON.parse(localStorage.getItem("settings") ?? "")).toEqual({
      state: { ...defaults, shareStats: false },
      version: 0,
    });
  });

  it("ignores stored fields of the wrong type one by one", async () => {
    localStorage.setItem(
      "settings",
      envelope({
        soundsEnabled: "yes",
        randomizeGames: false,
        gameWeights: ["volume.dice"],
        launchAtLogin: 1,
        shareStats: false,
      }),
    );
    const { store } = await hydratedPage();
    expect(persisted(store.getState())).toEqual({
      ...defaults,
      randomizeGames: false,
      shareStats: false,
    });
  });

  it("keeps only numeric weights of a stored weight map", async () => {
    localStorage.setItem("settings", envelope({ gameWeights: { a: 2, b: "3", c: null, d: 0 } }));
    const { store } = await hydratedPage();
    expect(store.getState().gameWeights).toEqual({ a: 2, d: 0 });
  });

  it("accepts an envelope without a version", async () => {
    localStorage.setItem("settings", JSON.stringify({ state: { soundsEnabled: true } }));
    const { store } = await hydratedPage();
    expect(store.getState().soundsEnabled).toBe(true);
  });

  it("leaves a legacy tutorialSeen alone when reading and drops it at the first save", async () => {
    const stored = envelope({ ...defaults, tutorialSeen: true });
    localStorage.setItem("settings", stored);
    const { store } = await hydratedPage();
    expect(store.getState()).not.toHaveProperty("tutorialSeen");
    expect(localStorage.getItem("settings")).toBe(stored);

    store.getState().set("soundsEnabled", true);
    await flush();
    expect(JSON.parse(localStorage.getItem("settings") ?? "").state).toEqual({
      ...defaults,
      soundsEnabled: true,
    });
  });

  it("writes nothing when it marks itself hydrated or rehydrates", async () => {
    localStorage.setItem("settings", envelope({ soundsEnabled: true }));
    const { store, writes } = await hydratedPageCountingWrites();
    await store.persist.rehydrate();
    await flush();
    expect(writes.count).toBe(0);
    expect(localStorage.getItem("settings")).toBe(envelope({ soundsEnabled: true }));
  });

  it("updates one weight or several, keeping the others", async () => {
    const { store } = await hydratedPage();
    store.getState().setGameWeights({ a: 1, b: 2 });
    store.getState().setGameWeight("b", 0);
    store.getState().setGameWeights({ c: 0.5 });
    expect(store.getState().gameWeights).toEqual({ a: 1, b: 0, c: 0.5 });
    await flush();
    expect(JSON.parse(localStorage.getItem("settings") ?? "").state.gameWeights).toEqual({
      a: 1,
      b: 0,
      c: 0.5,
    });
  });

  it("replaces the weight map as a whole when rehydrating", async () => {
    const { store } = await hydratedPage();
    store.getState().setGameWeights({ a: 1, b: 2 });
    await flush();
    localStorage.setItem("settings", envelope({ gameWeights: { c: 3 } }));
    await store.persist.rehydrate();
    expect(store.getState().gameWeights).toEqual({ c: 3 });
  });

  it("merges a reread over the state in memory, keeping fields the text lacks", async () => {
    const { store } = await hydratedPage();
    store.getState().set("randomizeGames", false);
    await flush();
    localStorage.setItem("settings", envelope({ soundsEnabled: true }));
    await store.persist.rehydrate();
    expect(store.getState()).toMatchObject({ soundsEnabled: true, randomizeGames: false, hydrated: true });
  });

  it("lets a newer read win over an older one still running", async () => {
    const reads: ((text: string | null) => void)[] = [];
    const { store } = await freshPage((texts) => {
      vi.spyOn(texts, "getItem").mockImplementation(() => new Promise((resolve) => reads.push(resolve)));
    });
    const newer = store.persist.rehydrate();
    expect(reads).toHaveLength(2);
    reads[1](envelope({ soundsEnabled: true }));
    await newer;
    reads[0](envelope({ soundsEnabled: false, shareStats: false }));
    await flush();
    expect(store.getState()).toMatchObject({ soundsEnabled: true, shareStats: true, hydrated: true });
  });

  it("stays blank until its first read ends, even when the read fails", async () => {
    let fail: (error: unknown) => void = () => {};
    const { store } = await freshPage((texts) => {
      vi.spyOn(texts, "getItem").mockImplementation(() => new Promise((_, reject) => (fail = reject)));
    });
    await flush();
    expect(store.getState().hydrated).toBe(false);
    fail(new Error("unreachable"));
    await untilState(store, (state) => state.hydrated);
    expect(persisted(store.getState())).toEqual(defaults);
  });

  it("resets every setting in one write and leaves progress alone", async () => {
    localStorage.setItem(
      "settings",
      envelope({ soundsEnabled: true, randomizeGames: false, gameWeights: { x: 4 }, shareStats: false }),
    );
    localStorage.setItem("progress", envelope({ completed: 7, promoShown: { "5": 1 } }));
    localStorage.setItem("welcomeSeen", "true");
    const { store, writes } = await hydratedPageCountingWrites();
    await store.getState().resetAll();
    await flush();
    expect(writes.count).toBe(1);
    expect(persisted(store.getState())).toEqual(defaults);
    expect(store.getState().hydrated).toBe(true);
    expect(JSON.parse(localStorage.getItem("settings") ?? "").state).toEqual(defaults);
    expect(localStorage.getItem("progress")).toBe(envelope({ completed: 7, promoShown: { "5": 1 } }));
    expect(localStorage.getItem("welcomeSeen")).toBe("true");
  });
});

describe("inside the shell", () => {
  const file = () => shell?.files["quibblepad.json"] ?? {};

  it("saves the envelope text under its key in the store file, then tells every window", async () => {
    shell = installSimulatedShell();
    const { store } = await hydratedPage();
    store.getState().set("soundsEnabled", true);
    store.getState().set("shareStats", false);
    await shell.until(() => shell!.emitted.length === 2);
    expect(typeof file().settings).toBe("string");
    expect(JSON.parse(file().settings as string)).toEqual({
      state: { ...defaults, soundsEnabled: true, shareStats: false },
      version: 0,
    });
    expect(shell.emitted.map((e) => e.event)).toEqual(["settings://changed", "settings://changed"]);
    const order = shell.commands().filter((c) => /store\|(set|save)|event\|emit/.test(c));
    const count = (cmd: string) => order.filter((c) => c === cmd).length;
    expect([count("plugin:store|set"), count("plugin:store|save"), count("plugin:event|emit")]).toEqual([2, 2, 2]);
    expect(order.indexOf("plugin:store|save")).toBeGreaterThan(order.indexOf("plugin:store|set"));
    expect(order.indexOf("plugin:event|emit")).toBeGreaterThan(order.indexOf("plugin:store|save"));
    expect(shell.commands().filter((c) => c === "plugin:store|load")).toHaveLength(1);
  });

  it("reads the stored text of the file", async () => {
    shell = installSimulatedShell({
      files: { "quibblepad.json": { settings: envelope({ ...defaults, soundsEnabled: true }) } },
    });
    const { store } = await hydratedPage();
    expect(store.getState().soundsEnabled).toBe(true);
    expect(shell.emitted).toEqual([]);
  });

  it("takes a stored value that is not a text for nothing stored", async () => {
    shell = installSimulatedShell({
      files: { "quibblepad.json": { settings: { state: { soundsEnabled: true }, version: 0 } } },
    });
    const { store } = await hydratedPage();
    expect(store.getState().soundsEnabled).toBe(false);
  });

  it("keeps working in memory when the store cannot be opened, and emits nothing", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:store|load"] });
    const { store } = await hydratedPage();
    store.getState().set("soundsEnabled", true);
    await store.persist.rehydrate();
    await flush();
    expect(store.getState().soundsEnabled).toBe(true);
    expect(shell.emitted).toEqual([]);
    expect(shell.commands().filter((c) => c === "plugin:store|load")).toHaveLength(1);
  });

  it("emits nothing when the save fails", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:store|save"] });
    const { store, writes } = await hydratedPageCountingWrites();
    store.getState().set("soundsEnabled", true);
    await writes.ended();
    expect(writes.count).toBe(1);
    expect(shell.commands()).toContain("plugin:store|save");
    expect(shell.emitted).toEqual([]);
  });

  it("turns the login item off when resetting", async () => {
    shell = installSimulatedShell({ loginItem: true });
    const { store, writes } = await hydratedPageCountingWrites();
    store.getState().set("launchAtLogin", true);
    await writes.ended();
    expect(shell.emitted).toHaveLength(1);
    await store.getState().resetAll();
    expect(shell.state.loginItem).toBe(false);
    expect(store.getState().launchAtLogin).toBe(false);
    await writes.ended();
    expect(writes.count).toBe(2);
    expect(shell.emitted).toHaveLength(2);
    expect(shell.commands().filter((c) => c === "plugin:store|set")).toHaveLength(2);
    expect(JSON.parse(shell.files["quibblepad.json"].settings as string).state).toEqual(defaults);
  });

  it("leaves a login item that is already off alone", async () => {
    shell = installSimulatedShell({ loginItem: false });
    const { store } = await hydratedPage();
    await store.getState().resetAll();
    expect(shell.commands()).toContain("plugin:autostart|is_enabled");
    expect(shell.commands()).not.toContain("plugin:autostart|disable");
  });

  it("still resets when launch at login cannot be reached", async () => {
    shell = installSimulatedShell({ loginItem: true, refuse: ["plugin:autostart|disable"] });
    const { store } = await hydratedPage();
    store.getState().set("launchAtLogin", true);
    await expect(store.getState().resetAll()).resolves.toBeUndefined();
    expect(store.getState().launchAtLogin).toBe(false);
  });
});
