import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";
import { demoHost } from "./demoHost";
import { nativeHost } from "./nativeHost";

// A resize observer the test drives by hand.
class ManualObserver {
  static all: ManualObserver[] = [];
  disconnected = false;
  constructor(private readonly callback: ResizeObserverCallback) {
    ManualObserver.all.push(this);
  }
  observe() {}
  unobserve() {}
  disconnect() {
    this.disconnected = true;
  }
  report(blockSize: number | undefined) {
    const entry = {
      borderBoxSize: blockSize === undefined ? undefined : [{ blockSize, inlineSize: 380 }],
    } as unknown as ResizeObserverEntry;
    this.callback([entry], this);
  }
}

function element(height: number) {
  const el = document.createElement("div");
  el.getBoundingClientRect = () => ({ height, width: 380 }) as DOMRect;
  return el;
}

let shell: InstalledShell | undefined;
const original = globalThis.ResizeObserver;

beforeEach(() => {
  ManualObserver.all = [];
  globalThis.ResizeObserver = ManualObserver;
});

afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  globalThis.ResizeObserver = original;
});

const fits = () => shell!.calls.filter((c) => c.cmd === "fit_panel").map((c) => c.args);

describe("fitting the panel window", () => {
  it("sends each new height once, rounded up, never below 80", () => {
    shell = installSimulatedShell({ respond: () => null });
    nativeHost.fitPanel(element(300.2), 380);
    const [observer] = ManualObserver.all;
    observer.report(301);
    observer.report(79.5);
    observer.report(79);
    observer.report(80);
    observer.report(80);
    observer.report(undefined);
    expect(fits()).toEqual([
      { width: 380, height: 301 },
      { width: 380, height: 80 },
      { width: 380, height: 301 },
    ]);
  });

  it("sends a new fit's width at once, and a stopped fit neither observes nor sends", () => {
    shell = installSimulatedShell({ respond: () => null });
    const el = element(400);
    const stop = nativeHost.fitPanel(el, 380);
    stop();
    expect(ManualObserver.all[0].disconnected).toBe(true);
    ManualObserver.all[0].report(500);
    nativeHost.fitPanel(el, 760);
    expect(fits()).toEqual([
      { width: 380, height: 400 },
      { width: 760, height: 400 },
    ]);
  });

  it("ignores a failing command, and the demonstration host fits nothing", () => {
    shell = installSimulatedShell({
      respond: () => {
        throw { kind: "platform", message: "no window" };
      },
    });
    nativeHost.fitPanel(element(200), 380);
    ManualObserver.all[0].report(200);
    expect(fits()).toEqual([{ width: 380, height: 200 }]);
    shell.uninstall();
    shell = undefined;
    ManualObserver.all = [];
    demoHost.fitPanel(element(200), 380)();
    expect(ManualObserver.all).toHaveLength(0);
  });
});
