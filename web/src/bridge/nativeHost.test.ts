import { afterEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell, type ShellConfig } from "../../test/shellDouble";
import type { Host, LoginItemSwitch } from "./types";
import { nativeHost, panelOpenedEvent } from "./nativeHost";

let shell: InstalledShell | undefined;

afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  vi.unstubAllGlobals();
});

function inShell(config: ShellConfig = {}): InstalledShell {
  shell = installSimulatedShell(config);
  return shell;
}

// The switch as the host drives it: every call in order.
function recordingSwitch() {
  const seen: string[] = [];
  const into: LoginItemSwitch = {
    show: (on) => seen.push(`show ${on}`),
    busy: (busy) => seen.push(`busy ${busy}`),
  };
  return { seen, into };
}

describe("the native host's window calls", () => {
  it.each([
    ["hidePanel", "hide_panel"],
    ["openSettings", "open_settings"],
    ["openPanel", "open_panel"],
    ["showWelcome", "show_welcome"],
    ["closeWelcome", "close_welcome"],
  ] as const)("%s sends %s, and a refused one changes nothing", async (call: keyof Host, command) => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    const s = inShell({ answers: { [command]: { error: { kind: "platform", message: "no window" } } } });
    expect(() => (nativeHost[call] as () => void)()).not.toThrow();
    await s.until(() => s.answered.includes(command));
    await new Promise((resolve) => setImmediate(resolve));
    process.off("unhandledRejection", unhandled);
    expect(s.calls).toEqual([{ cmd: command, args: {} }]);
    expect(unhandled).not.toHaveBeenCalled();
  });
});

describe("the native host's panel showings", () => {
  it("calls the handler at every showing until stopped", async () => {
    const s = inShell();
    const handler = vi.fn();
    const stop = nativeHost.onPanelOpened(handler);
    await s.until(() => s.listenerCount(panelOpenedEvent) === 1);
    s.dispatch(panelOpenedEvent);
    s.dispatch(panelOpenedEvent);
    expect(handler).toHaveBeenCalledTimes(2);
    stop();
    await s.until(() => s.listenerCount(panelOpenedEvent) === 0);
    s.dispatch(panelOpenedEvent);
    expect(handler).toHaveBeenCalledTimes(2);
    expect(s.commands()).toContain("plugin:event|unlisten");
  });

  it("stopped before the shell took the listener, it lets go as soon as it does", async () => {
    const s = inShell({ delays: { "plugin:event|listen": 5 } });
    const handler = vi.fn();
    nativeHost.onPanelOpened(handler)();
    await s.until(() => s.commands().includes("plugin:event|unlisten"));
    expect(s.listenerCount(panelOpenedEvent)).toBe(0);
    s.dispatch(panelOpenedEvent);
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("the native host's ways out", () => {
  it("opens a link with the system's handler, and a refused one resolves all the same", async () => {
    const s = inShell({ refuse: ["plugin:opener|open_url"] });
    await expect(nativeHost.openLink("https://quibblepad.example/terms")).resolves.toBeUndefined();
    expect(s.calls).toEqual([{ cmd: "plugin:opener|open_url", args: { url: "https://quibblepad.example/terms" } }]);
  });

  it("posts JSON through the shell's HTTP client, not the page's fetch", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    const s = inShell({ respond: () => Promise.reject("url not allowed") });
    await expect(
      nativeHost.postJson("https://quibblepad.example/ingest/i/v0/e/", '{"event":"promo_view"}'),
    ).rejects.toThrow();
    expect(fetchMock).not.toHaveBeenCalled();
    const call = s.calls[0];
    expect(call.cmd).toBe("plugin:http|fetch");
    const config = call.args.clientConfig as { method: string; url: string; headers: [string, string][]; data: string };
    expect([config.method, config.url]).toEqual(["POST", "https://quibblepad.example/ingest/i/v0/e/"]);
    expect(config.headers).toContainEqual(["content-type", "application/json"]);
    expect(JSON.parse(atob(config.data)).event).toBe("promo_view");
  });
});

describe("the native host's share", () => {
  const url = "https://quibblepad.example/quibblepad";
  const anchor = { left: 12, top: 30.5, width: 40, height: 24 };

  it("opens the system picker at the anchor", async () => {
    const s = inShell({ answers: { share_link: {} } });
    expect(await nativeHost.share(url, anchor)).toBe("offered");
    expect(s.calls).toEqual([{ cmd: "share_link", args: { url, x: 12, y: 30.5, width: 40, height: 24 } }]);
  });

  it("puts the address on the shell's clipboard when the picker fails, never on the engine's", async () => {
    // The engine's own clipboard is not the one to use inside the shell.
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const s = inShell({ answers: { share_link: { error: "no share picker on this system" } } });
    expect(await nativeHost.share(url, anchor)).toBe("copied");
    expect(s.state.clipboard).toBe(url);
    expect(s.commands()).toEqual(["share_link", "plugin:clipboard|write_text"]);
    expect(writeText).not.toHaveBeenCalled();
  });

  it("fails when the shell's clipboard refuses the address too", async () => {
    const s = inShell({
      answers: { share_link: { error: "no share picker on this system" } },
      refuse: ["plugin:clipboard|write_text"],
    });
    expect(await nativeHost.share(url, anchor)).toBe("failed");
    expect(s.state.clipboard).toBeNull();
  });
});

describe("the native host's login item", () => {
  it.each([
    ["on", { loginItem: true }, ["show true"]],
    ["off", { loginItem: false }, ["show false"]],
    ["unreadable", { refuse: ["plugin:autostart|is_enabled"] }, []],
  ])("shows a login item that is %s as it is", async (_label, config: ShellConfig, want) => {
    const s = inShell(config);
    const { seen, into } = recordingSwitch();
    nativeHost.readLoginItem(into);
    await s.until(() => s.answered.includes("plugin:autostart|is_enabled"));
    await new Promise((resolve) => setImmediate(resolve));
    expect(seen).toEqual(want);
  });

  it.each([
    ["turns the login item on", true, [], "show true", true],
    ["turns the login item off", false, [], "show false", false],
    ["goes back when enabling fails", true, ["plugin:autostart|enable"], "show false", false],
    ["goes back when the query after it fails", true, ["plugin:autostart|is_enabled"], "show false", true],
  ])("%s, busy until the login item has answered", async (_label, on, refuse, shown, item) => {
    const s = inShell({ refuse, loginItem: !on });
    const { seen, into } = recordingSwitch();
    nativeHost.turnLoginItem(on, into);
    expect(seen).toEqual(["busy true"]);
    await s.until(() => seen.includes("busy false"));
    expect(seen).toEqual(["busy true", shown, "busy false"]);
    expect(s.state.loginItem).toBe(item);
  });
});
