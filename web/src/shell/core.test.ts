import { afterEach, describe, expect, it } from "vitest";
import { invoke, invokePlugin, isNativeShell, ShellCallError } from "./core";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe("outside the shell", () => {
  it("says so and rejects every call with an Error", async () => {
    expect(isNativeShell()).toBe(false);
    await expect(invoke("get_volume")).rejects.toThrow(/not running inside the Quibblepad shell/);
    await expect(invokePlugin("store", "load", { path: "x" })).rejects.toBeInstanceOf(Error);
  });
});

describe("inside the shell", () => {
  it("passes the command and its arguments and resolves with the result", async () => {
    shell = installSimulatedShell({ respond: (cmd, args) => (cmd === "set_volume" ? { echoed: args.value } : null) });
    expect(isNativeShell()).toBe(true);
    await expect(invoke("set_volume", { value: 40 })).resolves.toEqual({ echoed: 40 });
    expect(shell.calls).toEqual([{ cmd: "set_volume", args: { value: 40 } }]);
    await invoke("capabilities");
    expect(shell.calls[1]).toEqual({ cmd: "capabilities", args: {} });
  });

  it("hands a program command's rejection over as it stands", async () => {
    shell = installSimulatedShell({
      respond: () => {
        throw { kind: "spawn", message: "osascript missing" };
      },
    });
    await expect(invoke("get_volume")).rejects.toEqual({ kind: "spawn", message: "osascript missing" });
  });

  it("turns a shell module's rejection into an Error with the shell's text", async () => {
    shell = installSimulatedShell({
      respond: () => {
        throw 'plugin:store|get not allowed on window "other"';
      },
    });
    const failure = await invokePlugin("store", "get", { rid: 1, key: "k" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ShellCallError);
    expect((failure as ShellCallError).message).toBe('plugin:store|get not allowed on window "other"');
    expect((failure as ShellCallError).command).toBe("plugin:store|get");
  });
});
