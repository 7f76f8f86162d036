import { afterEach, describe, expect, it, vi } from "vitest";
import { dragRegionAttribute, installDragRegions } from "./core";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";

let shell: InstalledShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
  document.body.innerHTML = "";
});

const settle = () => new Promise((r) => setTimeout(r, 0));

function strip(): { region: HTMLElement; title: HTMLElement; button: HTMLButtonElement } {
  installDragRegions(document);
  document.body.innerHTML = `<div ${dragRegionAttribute}><span>Quibblepad</span><button>x</button></div><p>body</p>`;
  const region = document.querySelector(`[${dragRegionAttribute}]`) as HTMLElement;
  return { region, title: region.querySelector("span")!, button: region.querySelector("button")! };
}

describe("drag area", () => {
  it("is not installed by importing the shell's modules", async () => {
    vi.resetModules();
    const listen = vi.spyOn(document, "addEventListener");
    try {
      await import("./core");
      await import("./dragRegion");
      expect(listen.mock.calls.map(([type]) => type)).not.toContain("mousedown");
    } finally {
      listen.mockRestore();
    }
  });

  it("starts a window drag from the strip and its plain content", async () => {
    shell = installSimulatedShell({ respond: () => null });
    const { region, title } = strip();
    region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    title.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    await settle();
    expect(shell.commands()).toEqual(["plugin:window|start_dragging", "plugin:window|start_dragging"]);
  });

  it("starts one drag per press however often it is installed", async () => {
    shell = installSimulatedShell({ respond: () => null });
    installDragRegions(document);
    strip().region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    await settle();
    expect(shell.commands()).toEqual(["plugin:window|start_dragging"]);
  });

  it("toggles maximising on a double click", async () => {
    shell = installSimulatedShell({ respond: () => null });
    strip().region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 2 }));
    await settle();
    expect(shell.commands()).toEqual(["plugin:window|internal_toggle_maximize"]);
  });

  it("leaves controls, other buttons and the rest of the page alone", async () => {
    shell = installSimulatedShell({ respond: () => null });
    const { region, button } = strip();
    button.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 2, detail: 1 }));
    document.querySelector("p")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    await settle();
    expect(shell.calls).toEqual([]);
  });

  it("does nothing outside the shell", async () => {
    const { region } = strip();
    expect(() =>
      region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 })),
    ).not.toThrow();
  });
});
