import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../test/shellDouble";
import { testPage, testPanel } from "../test/pageParts";
import { untilDom, untilState } from "../test/until";
import { App } from "./App";
import { pageHost } from "./bridge/host";
import { pageTextStorage } from "./bridge/textStorage";
import { usePanel, type PanelParts } from "./games/panelParts";
import { isNativeShell } from "./shell/core";
import { createProgressStore } from "./stores/progress";
import { createSettingsStore } from "./stores/settings";
import type { PageParts } from "./ui/pageParts";

const failing = vi.hoisted(() => ({ panel: false, withParts: false }));
vi.mock("./views/panel/PanelView", () => ({
  PanelView: () => {
    if (failing.panel) throw new TypeError("Cannot read properties of null (reading 'volume')");
    return <p>panel view{failing.withParts ? <PanelPartsMark /> : null}</p>;
  },
}));
vi.mock("./views/SettingsView", () => ({ SettingsView: () => <p>settings view</p> }));
vi.mock("./views/WelcomeView", () => ({ WelcomeView: () => <p>welcome view</p> }));

// Shows that the panel's own parts were handed down.
function PanelPartsMark() {
  return usePanel() ? " with its parts" : null;
}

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

// A fresh page, built as its start builds it for where it runs, whose first
// settings read ends only when the test says so.
function freshPage(search = "", panel?: Promise<PanelParts>) {
  window.history.replaceState(null, "", `/index.html${search}`);
  const inShell = isNativeShell();
  const texts = pageTextStorage(inShell);
  let finishRead: (text: string | null) => void = () => {};
  const getItem = vi.spyOn(texts, "getItem");
  getItem.mockImplementationOnce(() => new Promise((resolve) => (finishRead = resolve)));
  const host = pageHost(inShell);
  const parts: PageParts = {
    host,
    settings: createSettingsStore(texts, host),
    progress: createProgressStore(texts),
  };
  return {
    App: () => <App page={parts} panel={panel} />,
    settings: parts.settings,
    progress: parts.progress,
    finishRead: (text: string | null) => finishRead(text),
    getItem,
  };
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
    const page = freshPage("?window=welcome");
    const { container } = render(<page.App />);
    expect(container).toBeEmptyDOMElement();
    await act(async () => page.finishRead(null));
    await untilDom(() => container.textContent === "welcome view");
    expect(page.settings.getState().soundsEnabled).toBe(false);
  });

  it("shows the view with the stored settings already merged, never the defaults first", async () => {
    const page = freshPage("?window=settings");
    const seen: boolean[] = [];
    page.settings.subscribe((s) => s.hydrated && seen.push(s.soundsEnabled));
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(JSON.stringify({ state: { soundsEnabled: true }, version: 0 })));
    await untilDom(() => container.textContent === "settings view");
    expect(seen).toEqual([true]);
  });

  it("fixes the view once, whatever the address becomes later", async () => {
    const page = freshPage("?window=settings");
    const { container, rerender } = render(<page.App />);
    await act(async () => page.finishRead(null));
    window.history.replaceState(null, "", "/index.html?window=welcome");
    rerender(<page.App />);
    expect(container).toHaveTextContent("settings view");
  });

  it("stays on its view during a rehydration", async () => {
    const page = freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    let finishSecond: (text: string | null) => void = () => {};
    page.getItem.mockImplementationOnce(() => new Promise((resolve) => (finishSecond = resolve)));
    const reread = page.settings.persist.rehydrate();
    expect(container).toHaveTextContent("panel view");
    await act(async () => {
      finishSecond(null);
      await reread;
    });
    expect(container).toHaveTextContent("panel view");
  });

  it("draws the panel view only once the panel's own parts are there, and hands them to it", async () => {
    failing.withParts = true;
    try {
      let arrive: (parts: PanelParts) => void = () => {};
      const page = freshPage("", new Promise((resolve) => (arrive = resolve)));
      const { container } = render(<page.App />);
      await act(async () => page.finishRead(null));
      expect(container).toBeEmptyDOMElement();
      await act(async () => arrive(testPanel(testPage())));
      await untilDom(() => container.textContent === "panel view with its parts");
    } finally {
      failing.withParts = false;
    }
  });

  it("works without the shell's events in a plain browser", async () => {
    const page = freshPage();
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
    const page = freshPage();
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
    const page = freshPage();
    render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.listenerCount("settings://changed") === 1);
    expect(shell.calls).toContainEqual({ cmd: "plugin:event|listen", args: { event: "settings://changed" } });

    const settingsRead = vi.spyOn(page.settings.persist, "rehydrate");
    const progressRead = vi.spyOn(page.progress.persist, "rehydrate");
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
    await untilState(page.settings, (state) => state.soundsEnabled);
  });

  it("removes its listener when unmounted", async () => {
    shell = installSimulatedShell();
    const page = freshPage();
    const view = render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.listenerCount("settings://changed") === 1);
    view.unmount();
    expect(shell.listenerCount("settings://changed")).toBe(0);
    expect(shell.commands()).toContain("plugin:event|unlisten");
  });

  it("leaves no listener behind when unmounted before the registration completes", async () => {
    shell = installSimulatedShell();
    const page = freshPage();
    const view = render(<page.App />);
    view.unmount();
    // Registered once the shell has answered, then removed at once.
    await shell.until(
      () => shell!.registered.includes("settings://changed") && shell!.listenerCount("settings://changed") === 0,
    );
  });

  it("ignores a refused registration", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:event|listen"] });
    const page = freshPage();
    const { container } = render(<page.App />);
    await act(async () => page.finishRead(null));
    await shell.until(() => shell!.answered.includes("plugin:event|listen"));
    await untilDom(() => container.textContent === "panel view");
    expect(shell.listenerCount("settings://changed")).toBe(0);
  });
});
