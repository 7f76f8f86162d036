import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../test/shellDouble";
import { untilDom, untilState } from "../test/until";

const failing = vi.hoisted(() => ({ panel: false }));
vi.mock("./views/panel/PanelView", () => ({
  PanelView: () => {
    if (failing.panel) throw new TypeError("Cannot read properties of null (reading 'volume')");
    return <p>panel view</p>;
  },
}));
vi.mock("./views/SettingsView", () => ({ SettingsView: () => <p>settings view</p> }));
vi.mock("./views/WelcomeView", () => ({ WelcomeView: () => <p>welcome view</p> }));

let shell: InstalledShell | undefined;

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
  localStorage.clear();
});

// A fresh page whose first settings read ends only when the test says so.
async function freshPage(search = "") {
  window.history.replaceState(null, "", `/index.html${search}`);
  vi.resetModules();
  const storage = await import("./stores/storage");
  let finishRead: (text: string | null) => void = () => {};
  const getItem = vi.spyOn(storage.storeStorage, "getItem");
  getItem.mockImplementationOnce(() => new Promise((resolve) => (finishRead = resolve)));
  const { App } = await import("./App");
  const { useSettingsStore } = await import("./stores/settings");
  const { useProgressStore } = await import("./stores/progress");
  return { App, useSettingsStore, useProgressStore, finishRead: (text: string | null) => finishRead(text), getItem };
}

describe("viewFromQuery", () => {
  it.each([
    ["?window=settings", "settings"],
    ["?window=welcome", "welcome"],
    ["?window=panel", "panel"],
    ["?window=", "panel"],
    ["", "panel"],
    ["?window=Welcome", "panel"],
    ["?window=WELCOME", "panel"],
    ["?window=welcome&window=settings", "welcome"],
    ["?window=panel&window=welcome", "panel"],
    ["?game=volume.dice&window=settings", "settings"],
    ["?window=settings%20", "panel"],
  ])("%s shows the %s view", async (search, view) => {
    const { viewFromQuery } = await import("./pageView");
    expect(viewFromQuery(search)).toBe(view);
  });
});

describe("App", () => {
  it("renders nothing until the stored settings have been read, then the chosen view", async () => {
    const page = await freshPage("?window=welcome");
    const { container } = render(<page.App />);
    expect(container).toBeEmptyDOMElement();
    await act(async () => page.finishRead(null));
    await untilDom(() => container.textContent === "welcome view");
    expect(page.useSettingsStore.getState().soundsEnabled).toBe(false);
  });

  it("shows the view with the stored settings already merged, never the defaults first", async () => {
    const page = await freshPage("?window=settings");
    const seen: boolean[] = [];
    page.useSettingsStore.subscribe((s) => s.hydrated && seen.push(s.soundsEnabled));
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(JSON.stringify({ state: { soundsEnabled: true }, version: 0 })));
    await untilDom(() => container.textContent === "settings view");
    expect(seen).toEqual([true]);
  });

  it("fixes the view once, whatever the address becomes later", async () => {
    const page = await freshPage("?window=settings");
    const { container, rerender } = render(<page.App />);
    await act(async () => page.finishRead(null));
    window.history.replaceState(null, "", "/index.html?window=welcome");
    rerender(<page.App />);
    expect(container).toHaveTextContent("settings view");
  });

  it("stays on its view during a rehydration", async () => {
    const page = await freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    let finishSecond: (text: string | null) => void = () => {};
    page.getItem.mockImplementationOnce(() => new Promise((resolve) => (finishSecond = resolve)));
    const reread = page.useSettingsStore.persist.rehydrate();
    expect(container).toHaveTextContent("panel view");
    await act(async () => {
      finishSecond(null);
      await reread;
    });
    expect(container).toHaveTextContent("panel view");
  });

  it("works without the shell's events in a plain browser", async () => {
    const page = await freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    await untilDom(() => container.textContent === "panel view");
  });
});

describe("a view that fails", () => {
  afterEach(() => {
    failing.panel = false;
  });

  it("logs the error, shows a notice instead of a blank page, and can be drawn again", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    failing.panel = true;
    const page = await freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    await untilDom(() => container.querySelector('[role="alert"]') !== null);
    expect(container).toHaveTextContent("Something went wrong.");
    const ours = logged.mock.calls.filter(([first]) => String(first).startsWith("[quibblepad] "));
    expect(ours).toHaveLength(1);
    expect(ours[0][0]).toBe("[quibblepad] the panel view failed:");
    expect(ours[0][1]).toBeInstanceOf(TypeError);
    failing.panel = false;
    act(() => screen.getByRole("button", { name: "Try again" }).click());
    expect(container).toHaveTextContent("panel view");
  });
});

describe("settings://changed", () => {
  it("rehydrates the settings store only, for every emission", async () => {
    shell = installSimulatedShell();
    const page = await freshPage();
    render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.listenerCount("settings://changed") === 1);
    expect(shell.calls).toContainEqual({ cmd: "plugin:event|listen", args: { event: "settings://changed" } });

    const settingsRead = vi.spyOn(page.useSettingsStore.persist, "rehydrate");
    const progressRead = vi.spyOn(page.useProgressStore.persist, "rehydrate");
    shell.files["quibblepad.json"] = {};
    shell.values["quibblepad.json"] = {
      settings: JSON.stringify({ state: { soundsEnabled: true }, version: 0 }),
    };
    await act(async () => {
      shell?.dispatch("settings://changed");
      shell?.dispatch("settings://changed");
    });
    expect(settingsRead).toHaveBeenCalledTimes(2);
    expect(progressRead).not.toHaveBeenCalled();
    await untilState(page.useSettingsStore, (state) => state.soundsEnabled);
  });

  it("removes its listener when unmounted", async () => {
    shell = installSimulatedShell();
    const page = await freshPage();
    const view = render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.listenerCount("settings://changed") === 1);
    view.unmount();
    expect(shell.listenerCount("settings://changed")).toBe(0);
    expect(shell.commands()).toContain("plugin:event|unlisten");
  });

  it("leaves no listener behind when unmounted before the registration completes", async () => {
    shell = installSimulatedShell();
    const page = await freshPage();
    const view = render(<page.App />);
    view.unmount();
    // Registered once the shell has answered, then removed at once.
    await shell.until(
      () => shell!.registered.includes("settings://changed") && shell!.listenerCount("settings://changed") === 0,
    );
  });

  it("ignores a refused registration", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:event|listen"] });
    const page = await freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.answered.includes("plugin:event|listen"));
    await untilDom(() => container.textContent === "panel view");
    expect(shell.listenerCount("settings://changed")).toBe(0);
  });
});
