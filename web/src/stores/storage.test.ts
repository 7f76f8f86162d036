import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";
import { pageTextStorage } from "../bridge/textStorage";
import { isNativeShell } from "../shell/core";
import { envelopeStorage } from "./storage";

let shell: InstalledShell | undefined;

beforeEach(() => localStorage.clear());
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.restoreAllMocks();
  localStorage.clear();
});

// A page's storage as its start chooses it, by where the page runs.
function freshStorage() {
  return { storeStorage: pageTextStorage(isNativeShell()), envelopeStorage };
}

describe("storeStorage in a browser", () => {
  it("reads, writes and removes local storage keys without any event", async () => {
    const { storeStorage } = freshStorage();
    expect(await storeStorage.getItem("settings")).toBeNull();
    await storeStorage.setItem("settings", "text");
    expect(localStorage.getItem("settings")).toBe("text");
    expect(await storeStorage.getItem("settings")).toBe("text");
    await storeStorage.removeItem("settings");
    expect(localStorage.getItem("settings")).toBeNull();
  });

  it("never rejects when local storage fails", async () => {
    for (const method of ["getItem", "setItem", "removeItem"] as const) {
      vi.spyOn(Storage.prototype, method).mockImplementation(() => {
        throw new Error("quota");
      });
    }
    const { storeStorage } = freshStorage();
    await expect(storeStorage.getItem("settings")).resolves.toBeNull();
    await expect(storeStorage.setItem("settings", "x")).resolves.toBeUndefined();
    await expect(storeStorage.removeItem("settings")).resolves.toBeUndefined();
  });
});

describe("storeStorage inside the shell", () => {
  it("opens quibblepad.json once, with automatic saving", async () => {
    shell = installSimulatedShell();
    const { storeStorage } = freshStorage();
    await Promise.all([storeStorage.getItem("a"), storeStorage.getItem("b")]);
    await storeStorage.setItem("a", "1");
    const loads = shell.calls.filter((c) => c.cmd === "plugin:store|load");
    expect(loads).toEqual([
      { cmd: "plugin:store|load", args: { path: "quibblepad.json", options: { autoSave: true } } },
    ]);
  });

  it("saves after setting and removing, and emits only after a set", async () => {
    shell = installSimulatedShell({ files: { "quibblepad.json": { welcomeSeen: true, progress: "p" } } });
    const { storeStorage } = freshStorage();
    await storeStorage.setItem("settings", "s");
    expect(shell.files["quibblepad.json"]).toEqual({ welcomeSeen: true, progress: "p", settings: "s" });
    expect(shell.emitted).toEqual([{ event: "settings://changed", payload: null }]);
    await storeStorage.removeItem("progress");
    expect(shell.files["quibblepad.json"]).toEqual({ welcomeSeen: true, settings: "s" });
    expect(shell.emitted).toHaveLength(1);
  });

  it("gives null for a missing key or a value that is not a text", async () => {
    shell = installSimulatedShell({ files: { "quibblepad.json": { welcomeSeen: true } } });
    const { storeStorage } = freshStorage();
    expect(await storeStorage.getItem("settings")).toBeNull();
    expect(await storeStorage.getItem("welcomeSeen")).toBeNull();
  });

  it("keeps a failed opening for the page's life", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:store|load"] });
    const { storeStorage } = freshStorage();
    expect(await storeStorage.getItem("settings")).toBeNull();
    shell.config.refuse.length = 0;
    await storeStorage.setItem("settings", "s");
    expect(await storeStorage.getItem("settings")).toBeNull();
    expect(shell.commands().filter((c) => c === "plugin:store|load")).toHaveLength(1);
    expect(shell.commands()).not.toContain("plugin:store|set");
    expect(shell.emitted).toEqual([]);
  });

  it("ignores a refused emission", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:event|emit"] });
    const { storeStorage } = freshStorage();
    await expect(storeStorage.setItem("settings", "s")).resolves.toBeUndefined();
    expect(shell.files["quibblepad.json"]).toEqual({ settings: "s" });
  });
});

describe("envelopeStorage", () => {
  it("writes {state, version} in that order and reads back the state", async () => {
    const { envelopeStorage } = freshStorage();
    const texts = new Map<string, string>();
    const storage = envelopeStorage<{ a: number }>({
      getItem: async (k) => texts.get(k) ?? null,
      setItem: async (k, t) => void texts.set(k, t),
      removeItem: async (k) => void texts.delete(k),
    });
    await storage.setItem("k", { state: { a: 1 }, version: 0 });
    expect(texts.get("k")).toBe('{"state":{"a":1},"version":0}');
    expect(await storage.getItem("k")).toEqual({ state: { a: 1 }, version: 0 });
    texts.set("k", '{"version":3,"state":{"a":2}}');
    expect(await storage.getItem("k")).toBeNull();
  });
});
