import { afterEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, nativeAnswers } from "../../test/shellDouble";

afterEach(() => {
  delete (window as { __QUIBBLEPAD__?: unknown }).__QUIBBLEPAD__;
});

async function freshBridge() {
  vi.resetModules();
  const [backend, demo, native, core] = await Promise.all([
    import("./backend"),
    import("./demo"),
    import("./native"),
    import("../shell/core"),
  ]);
  return {
    getBackend: backend.getBackend,
    DemoBackend: demo.DemoBackend,
    NativeBackend: native.NativeBackend,
    isNativeShell: core.isNativeShell,
  };
}

describe("getBackend", () => {
  it("gives the demonstration backend in a plain browser, the same one every time", async () => {
    const bridge = await freshBridge();
    expect(bridge.isNativeShell()).toBe(false);
    const backend = bridge.getBackend();
    expect(backend).toBeInstanceOf(bridge.DemoBackend);
    expect(bridge.getBackend()).toBe(backend);
  });

  it("gives the native backend inside the shell and keeps it", async () => {
    const shell = installSimulatedShell({ answers: nativeAnswers() });
    const bridge = await freshBridge();
    expect(bridge.isNativeShell()).toBe(true);
    const backend = bridge.getBackend();
    expect(backend).toBeInstanceOf(bridge.NativeBackend);
    shell.uninstall();
    expect(bridge.getBackend()).toBe(backend);
  });

  it("does not take a global without the shell's invoke for the shell", async () => {
    (window as { __QUIBBLEPAD__?: unknown }).__QUIBBLEPAD__ = { events: {} };
    const bridge = await freshBridge();
    expect(bridge.isNativeShell()).toBe(false);
  });
});

describe("getHost", () => {
  async function freshHost() {
    vi.resetModules();
    return Promise.all([import("./host"), import("./demoHost"), import("./nativeHost")]);
  }

  it("gives the demonstration host in a plain browser, the same one every time", async () => {
    const [{ getHost }, { demoHost }] = await freshHost();
    expect(getHost()).toBe(demoHost);
    installSimulatedShell({ answers: nativeAnswers() });
    expect(getHost()).toBe(demoHost);
  });

  it("gives the native host inside the shell and keeps it", async () => {
    const shell = installSimulatedShell({ answers: nativeAnswers() });
    const [{ getHost }, , { nativeHost }] = await freshHost();
    expect(getHost()).toBe(nativeHost);
    shell.uninstall();
    expect(getHost()).toBe(nativeHost);
  });
});
