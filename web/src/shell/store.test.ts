import { afterEach, describe, expect, it } from "vitest";
import { getStore, load } from "./store";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

// Answers like the native store: one record per file, the handle is a number.
function nativeStore() {
  const values = new Map<string, unknown>();
  let saves = 0;
  const respond = (cmd: string, args: Record<string, unknown>): unknown => {
    const key = args.key as string;
    switch (cmd) {
      case "plugin:store|load":
        return 7;
      case "plugin:store|get_store":
        return args.path === "quibblepad.json" ? 7 : null;
      case "plugin:store|get":
        return values.has(key) ? { exists: true, value: values.get(key) } : { exists: false };
      case "plugin:store|set":
        values.set(key, args.value);
        return null;
      case "plugin:store|delete":
        return values.delete(key);
      case "plugin:store|has":
        return values.has(key);
      case "plugin:store|keys":
        return [...values.keys()];
      case "plugin:store|save":
        saves++;
        return null;
      default:
        throw `${cmd} is not supported by this shell`;
    }
  };
  return { respond, values, saves: () => saves };
}

describe("store", () => {
  it("opens the file with automatic saving and keeps the handle", async () => {
    const native = nativeStore();
    shell = installSimulatedShell({ respond: native.respond });
    const store = await load("quibblepad.json", { autoSave: true });
    expect(shell.calls[0]).toEqual({
      cmd: "plugin:store|load",
      args: { path: "quibblepad.json", options: { autoSave: true } },
    });
    await load("other.json");
    expect(shell.calls[1].args).toEqual({ path: "other.json", options: { autoSave: true } });
    await load("manual.json", { autoSave: false });
    expect(shell.calls[2].args).toEqual({ path: "manual.json", options: { autoSave: false } });
    expect(store.rid).toBe(7);
  });

  it("gets, sets, deletes and saves on the handle", async () => {
    const native = nativeStore();
    shell = installSimulatedShell({ respond: native.respond });
    const store = await load("quibblepad.json", { autoSave: true });

    expect(await store.get("welcomeSeen")).toBeUndefined();
    await store.set("welcomeSeen", true);
    await store.set("settings", '{"state":{},"version":0}');
    await store.set("nothing", null);
    expect(await store.get<boolean>("welcomeSeen")).toBe(true);
    expect(await store.get("nothing")).toBeNull();
    expect(await store.has("settings")).toBe(true);
    expect(await store.keys()).toEqual(["welcomeSeen", "settings", "nothing"]);
    expect(await store.delete("settings")).toBe(true);
    expect(await store.delete("settings")).toBe(false);
    await store.save();
    expect(native.saves()).toBe(1);
    expect(shell.calls.find((c) => c.cmd === "plugin:store|set")?.args).toEqual({
      rid: 7,
      key: "welcomeSeen",
      value: true,
    });
    await expect(store.set("x", undefined)).rejects.toThrow(/JSON/);
    expect((await getStore("quibblepad.json"))?.rid).toBe(7);
    expect(await getStore("missing.json")).toBeUndefined();
  });

  it("rejects with an Error when the shell refuses or the file is damaged", async () => {
    shell = installSimulatedShell({
      respond: (cmd) => {
        if (cmd === "plugin:store|load") return 1;
        throw "the store file is damaged (not a JSON object)";
      },
    });
    const store = await load("quibblepad.json");
    await expect(store.get("settings")).rejects.toThrow(/damaged/);
    await expect(store.reload()).rejects.toBeInstanceOf(Error);
  });

  it("fails cleanly outside the shell", async () => {
    await expect(load("quibblepad.json", { autoSave: true })).rejects.toBeInstanceOf(Error);
  });
});
