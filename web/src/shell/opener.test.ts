import { afterEach, describe, expect, it } from "vitest";
import * as autostart from "./autostart";
import { openUrl } from "./opener";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe("opener", () => {
  it("hands the URL alone to open_url", async () => {
    shell = installSimulatedShell({ respond: () => null });
    await openUrl("https://quibblepad.example/quibblepad#support");
    expect(shell.calls).toEqual([
      { cmd: "plugin:opener|open_url", args: { url: "https://quibblepad.example/quibblepad#support" } },
    ]);
  });

  it("rejects what the scope refuses, and outside the shell", async () => {
    shell = installSimulatedShell({
      respond: () => {
        throw "url not allowed by the scope: javascript:alert(1)";
      },
    });
    await expect(openUrl("javascript:alert(1)")).rejects.toThrow(/not allowed/);
    shell.uninstall();
    shell = undefined;
    await expect(openUrl("https://quibblepad.example/")).rejects.toBeInstanceOf(Error);
  });
});

describe("autostart", () => {
  it("queries, enables and disables the login item", async () => {
    let enabled = false;
    shell = installSimulatedShell({
      respond: (cmd) => {
        if (cmd === "plugin:autostart|is_enabled") return enabled;
        if (cmd === "plugin:autostart|enable") enabled = true;
        if (cmd === "plugin:autostart|disable") enabled = false;
        return null;
      },
    });
    expect(await autostart.isEnabled()).toBe(false);
    await autostart.enable();
    expect(await autostart.isEnabled()).toBe(true);
    await autostart.disable();
    expect(await autostart.isEnabled()).toBe(false);
    expect(shell.commands()).toEqual([
      "plugin:autostart|is_enabled",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:autostart|disable",
      "plugin:autostart|is_enabled",
    ]);
  });

  it("rejects an answer that is not a yes or no", async () => {
    shell = installSimulatedShell({ respond: () => "yes" });
    await expect(autostart.isEnabled()).rejects.toThrow();
  });

  it("fails cleanly outside the shell", async () => {
    await expect(autostart.isEnabled()).rejects.toBeInstanceOf(Error);
    await expect(autostart.enable()).rejects.toBeInstanceOf(Error);
    await expect(autostart.disable()).rejects.toBeInstanceOf(Error);
  });
});
