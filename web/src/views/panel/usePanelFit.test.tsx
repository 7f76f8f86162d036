import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../../test/shellDouble";
import { usePanelFit } from "./usePanelFit";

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
    act(() => this.callback([entry], this as unknown as ResizeObserver));
  }
}

function Fitted({ element, width }: { element: HTMLElement | null; width?: number }) {
  usePanelFit(element, width);
  return null;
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
  globalThis.ResizeObserver = ManualObserver as unknown as typeof ResizeObserver;
});

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  globalThis.ResizeObserver = original;
});

const fits = () => shell!.calls.filter((c) => c.cmd === "fit_panel").map((c) => c.args);

describe("usePanelFit", () => {
  it("sends each new height once, rounded up, never below 80", () => {
    shell = installSimulatedShell({ respond: () => null });
    render(<Fitted element={element(300.2)} />);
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

  it("starts again with a new width and stops the old observer", () => {
    shell = installSimulatedShell({ respond: () => null });
    const el = element(400);
    const view = render(<Fitted element={el} width={380} />);
    view.rerender(<Fitted element={el} width={760} />);
    expect(ManualObserver.all[0].disconnected).toBe(true);
    view.rerender(<Fitted element={el} width={380} />);
    expect(fits()).toEqual([
      { width: 380, height: 400 },
      { width: 760, height: 400 },
      { width: 380, height: 400 },
    ]);
    view.unmount();
    expect(ManualObserver.all[2].disconnected).toBe(true);
  });

  it("ignores a failing command and does nothing outside the shell", () => {
    shell = installSimulatedShell({ respond: () => {
      throw { kind: "platform", message: "no window" };
    } });
    render(<Fitted element={element(200)} />);
    ManualObserver.all[0].report(200);
    expect(fits()).toEqual([{ width: 380, height: 200 }]);
    cleanup();
    shell.uninstall();
    shell = undefined;
    ManualObserver.all = [];
    render(<Fitted element={element(200)} />);
    expect(ManualObserver.all).toHaveLength(0);
  });
});
