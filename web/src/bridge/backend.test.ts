import { afterEach, describe, expect, it } from "vitest";
import { installSimulatedShell, nativeAnswers } from "../../test/shellDouble";
import { isNativeShell } from "../shell/core";
import { pageBackend } from "./backend";
import { DemoBackend } from "./demo";
import { demoHost } from "./demoHost";
import { pageHost } from "./host";
import { NativeBackend } from "./native";
import { nativeHost } from "./nativeHost";

afterEach(() => {
  delete (window as { __QUIBBLEPAD__?: unknown }).__QUIBBLEPAD__;
});

describe("the parts of a page, by where it runs", () => {
  it.each([
    [false, DemoBackend, demoHost],
    [true, NativeBackend, nativeHost],
  ])("inside the shell %s: the backend and the host", (inShell, Backend, host) => {
    expect(pageBackend(inShell)).toBeInstanceOf(Backend);
    expect(pageHost(inShell)).toBe(host);
  });

  it("makes a backend of its own for each page", () => {
    expect(pageBackend(false)).not.toBe(pageBackend(false));
  });

  it("counts a page inside the shell only when the shell's global is there", () => {
    expect(isNativeShell()).toBe(false);
    const shell = installSimulatedShell({ answers: nativeAnswers() });
    expect(isNativeShell()).toBe(true);
    shell.uninstall();
    expect(isNativeShell()).toBe(false);
  });

  it("does not take a global without the shell's invoke for the shell", () => {
    (window as { __QUIBBLEPAD__?: unknown }).__QUIBBLEPAD__ = { events: {} };
    expect(isNativeShell()).toBe(false);
  });
});
