import { afterEach, describe, expect, it, vi } from "vitest";
import { emit, emitTo, listen } from "./event";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe("event", () => {
  it("listens after the shell allowed it and stops at unlisten", async () => {
    shell = installSimulatedShell({ respond: () => null });
    const handler = vi.fn();
    const unlisten = await listen<{ n: number }>("settings://changed", handler);
    expect(shell.calls[0]).toEqual({ cmd: "plugin:event|listen", args: { event: "settings://changed" } });

    shell.dispatch("settings://changed", { n: 1 });
    shell.dispatch("panel://opened", null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith({ event: "settings://changed", payload: { n: 1 } });

    unlisten();
    unlisten();
    shell.dispatch("settings://changed", { n: 2 });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(shell.listenerCount("settings://changed")).toBe(0);
    expect(shell.commands().filter((c) => c === "plugin:event|unlisten")).toHaveLength(1);
  });

  it("never hears anything when the listener is refused", async () => {
    shell = installSimulatedShell({
      respond: (cmd) => {
        if (cmd === "plugin:event|listen") throw "plugin:event|listen not allowed";
        return null;
      },
    });
    const handler = vi.fn();
    await expect(listen("settings://changed", handler)).rejects.toThrow(/not allowed/);
    shell.dispatch("settings://changed", {});
    expect(handler).not.toHaveBeenCalled();
    expect(shell.listenerCount("settings://changed")).toBe(0);
  });

  it("emits to every window or to one", async () => {
    shell = installSimulatedShell({ respond: () => null });
    await emit("settings://changed");
    await emit("custom://thing", { a: 1 });
    await emitTo("panel", "panel://opened");
    expect(shell.calls).toEqual([
      { cmd: "plugin:event|emit", args: { event: "settings://changed", payload: null } },
      { cmd: "plugin:event|emit", args: { event: "custom://thing", payload: { a: 1 } } },
      { cmd: "plugin:event|emit_to", args: { target: "panel", event: "panel://opened", payload: null } },
    ]);
  });

  it("fails cleanly outside the shell", async () => {
    await expect(listen("settings://changed", () => {})).rejects.toBeInstanceOf(Error);
    await expect(emit("settings://changed")).rejects.toBeInstanceOf(Error);
  });
});
