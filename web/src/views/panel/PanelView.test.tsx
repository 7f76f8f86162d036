import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { registerAll } from "../../../games/registry";
import { useSessionStore } from "../../../games/session";
import { allSimulated } from "../../bridge/shared";
import { installShellDouble, type ShellDouble } from "../../shell/testing/shellDouble";
import { useProgressStore } from "../../stores/progress";
import { systemDefaults, useSystemStore } from "../../stores/system";
import { panelRows } from "./panelRows";
import { PanelView } from "./PanelView";

const GiB = 1_073_741_824;

describe("panelRows", () => {
  const base = systemDefaults();
  it.each([
    ["muted at 64", { volume: 64, muted: true }, { volume: "0", mute: "on" }],
    ["unmuted at 64", { volume: 64 }, { volume: "64", mute: "off" }],
    ["Wi-Fi off while joined", { wifi: false, network: "Home" }, { wifi: "off", network: "off" }],
    ["a withheld name", { network: null, networkHidden: true }, { network: "hidden" }],
    ["no network", { network: null }, { network: "none" }],
    ["a joined network", { network: "Cafe" }, { network: "Cafe" }],
    ["memory not read yet", { memory: { used: 5 * GiB, total: 0 } }, { memory: "\u2026" }],
    ["memory read", { memory: { used: 14.1 * GiB, total: 16 * GiB } }, { memory: "14.1 GB" }],
    ["brightness", { brightness: 7 }, { brightness: "7" }],
  ])("%s", (_label, values, want) => {
    const rows = panelRows({ ...base, ...values });
    expect(rows.map((r) => r.setting)).toEqual(["volume", "mute", "brightness", "wifi", "network", "memory"]);
    const texts = Object.fromEntries(rows.map((r) => [r.setting, r.value]));
    expect(texts).toMatchObject(want);
  });
});

let shell: ShellDouble | undefined;
const refresh = vi.fn(() => Promise.resolve());

beforeAll(() => registerAll());

beforeEach(() => {
  refresh.mockClear();
  useSystemStore.setState({ ...systemDefaults(), refresh });
  useSessionStore.setState({ active: null, result: null, history: {}, dealt: {} });
  useProgressStore.setState({ completed: 0, promoShown: {} });
  window.history.replaceState(null, "", "/");
});

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("PanelView", () => {
  it("lists the six settings with their values and marks", () => {
    useSystemStore.setState({
      volume: 42,
      capabilities: { ...allSimulated(), volume: "native" },
    });
    render(<PanelView />);
    expect(refresh).toHaveBeenCalledTimes(1);
    const volume = screen.getByRole("button", { name: "Volume, 42. Opens a small game." });
    expect(volume.querySelector(".setting-value")).toHaveAttribute("data-simulated", "false");
    const mute = screen.getByRole("button", { name: "Mute, off. Opens a small game." });
    expect(mute.querySelector(".setting-value")).toHaveAttribute("data-simulated", "true");
    expect(screen.getAllByRole("button", { name: /Opens a small game\.$/ })).toHaveLength(6);
  });

  it("opens the forced game in place of the rows and measures its stage", async () => {
    window.history.replaceState(null, "", "/?game=volume.change");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
    const stage = await waitFor(() => {
      const el = document.querySelector(".game-stage");
      expect(el).not.toBeNull();
      return el!;
    });
    expect(stage).toHaveAttribute("data-game", "volume.change");
    await waitFor(() => expect(screen.getByRole("button", { name: /unpredictable/ })).toBeInTheDocument());
    expect(screen.queryByRole("button", { name: /^Mute,/ })).toBeNull();
  });

  it("stays on the rows when a setting has no game", () => {
    // Every row has a game; one forced for another setting leaves memory none.
    window.history.replaceState(null, "", "/?game=volume.change");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Memory,/ }));
    expect(useSessionStore.getState().active).toBeNull();
    expect(screen.getByRole("button", { name: /^Memory,/ })).toBeInTheDocument();
  });

  it("flashes a result for 1.1 s with the badge of a simulated setting", async () => {
    render(<PanelView />);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => useSessionStore.setState({ result: { setting: "volume", label: "42%" } }));
    const flash = document.querySelector(".result-flash")!;
    expect(flash.querySelector(".result-value")).toHaveTextContent("42%");
    expect(flash.querySelector(".result-value")).not.toHaveAttribute("data-kind");
    expect(flash.querySelector(".result-setting")).toHaveTextContent("Volume");
    expect(flash.querySelector(".badge")).toHaveTextContent("Simulated");
    act(() => vi.advanceTimersByTime(1099));
    expect(useSessionStore.getState().result).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(useSessionStore.getState().result).toBeNull();
  });

  it("writes names in the name face and leaves the badge off for a native setting", () => {
    useSystemStore.setState({ capabilities: { ...allSimulated(), network: "native" } });
    render(<PanelView />);
    act(() => useSessionStore.setState({ result: { setting: "network", label: "Home" } }));
    const flash = document.querySelector(".result-flash")!;
    expect(flash.querySelector(".result-value")).toHaveAttribute("data-kind", "name");
    expect(flash.querySelector(".badge")).toBeNull();
  });

  it("keeps the rows when a promotion tier is due", () => {
    useProgressStore.setState({ completed: 5 });
    render(<PanelView />);
    expect(screen.getAllByRole("button", { name: /Opens a small game\.$/ })).toHaveLength(6);
  });

  it("opens the settings page in a new tab outside the shell", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(open).toHaveBeenCalledWith("?window=settings", "_blank");
  });

  it("inside the shell: hides on Escape, opens settings, refreshes on every showing", async () => {
    shell = installShellDouble();
    const view = render(<PanelView />);
    await waitFor(() => expect(shell!.listenerCount("panel://opened")).toBe(1));
    act(() => shell!.dispatch("panel://opened"));
    act(() => shell!.dispatch("panel://opened"));
    expect(refresh).toHaveBeenCalledTimes(3);
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    const own = shell.commands().filter((c) => !c.startsWith("plugin:") && c !== "fit_panel");
    expect(own).toEqual(["hide_panel", "open_settings"]);
    view.unmount();
    expect(shell.listenerCount("panel://opened")).toBe(0);
  });

  it("inside the shell: Escape during a game cancels it and keeps the panel", async () => {
    shell = installShellDouble();
    window.history.replaceState(null, "", "/?game=volume.radios");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
    await waitFor(() => expect(document.querySelector(".game-stage")).not.toBeNull());
    fireEvent.keyDown(window, { key: "Escape" });
    expect(useSessionStore.getState().active).toBeNull();
    expect(shell.commands()).not.toContain("hide_panel");
  });
});
