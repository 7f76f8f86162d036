import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { registerAll } from "../../games/registry";
import { demoHost } from "../../bridge/demoHost";
import type { Host } from "../../bridge/types";
import { nativeHost } from "../../bridge/nativeHost";
import { allSimulated } from "../../bridge/shared";
import { hostDouble } from "../../../test/hostDouble";
import { installSimulatedShell, nativeAnswers, type InstalledShell } from "../../../test/shellDouble";
import { untilDom, untilState } from "../../../test/until";
import { systemDefaults } from "../../stores/system";
import { loadMotionFeatures } from "../../ui/motion";
import { panelRows } from "./panelRows";
import { PanelView } from "./PanelView";
import { hostOf, partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest(() => ({ page: { host: hostOf(() => host) } }));
const { render } = parts;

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

let host: Host = demoHost;

let shell: InstalledShell | undefined;
const refresh = vi.fn(() => Promise.resolve());

// As on every mount after the page's first, the animation code is there from the first draw.
beforeAll(async () => {
  registerAll();
  await loadMotionFeatures();
});

beforeEach(() => {
  host = demoHost;
  refresh.mockClear();
  parts.panel.system.setState({ ...systemDefaults(), refresh });
  parts.panel.session.setState({ active: null, result: null, history: {}, dealt: {} });
  parts.page.progress.setState({ completed: 0, promoShown: {} });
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
    parts.panel.system.setState({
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
    await untilDom(() => document.querySelector(".game-stage") !== null);
    expect(document.querySelector(".game-stage")).toHaveAttribute("data-game", "volume.change");
    // The game's own chunk has loaded and the stage was measured.
    await untilDom(() => document.querySelector('[aria-label*="unpredictable"]') !== null);
    expect(screen.getByRole("button", { name: /unpredictable/ })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^Mute,/ })).toBeNull();
  });

  it("stays on the rows when a setting has no game", () => {
    // Every row has a game; one forced for another setting leaves memory none.
    window.history.replaceState(null, "", "/?game=volume.change");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Memory,/ }));
    expect(parts.panel.session.getState().active).toBeNull();
    expect(screen.getByRole("button", { name: /^Memory,/ })).toBeInTheDocument();
  });

  it("flashes a result for 1.1 s with the badge of a simulated setting", async () => {
    render(<PanelView />);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    act(() => parts.panel.session.setState({ result: { setting: "volume", label: "42%" } }));
    const flash = document.querySelector(".result-flash")!;
    expect(flash.querySelector(".result-value")).toHaveTextContent("42%");
    expect(flash.querySelector(".result-value")).not.toHaveAttribute("data-kind");
    expect(flash.querySelector(".result-setting")).toHaveTextContent("Volume");
    expect(flash.querySelector(".badge")).toHaveTextContent("Simulated");
    act(() => {
      vi.advanceTimersByTime(1099);
    });
    expect(parts.panel.session.getState().result).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(parts.panel.session.getState().result).toBeNull();
  });

  it("writes names in the name face and leaves the badge off for a native setting", () => {
    parts.panel.system.setState({ capabilities: { ...allSimulated(), network: "native" } });
    render(<PanelView />);
    act(() => parts.panel.session.setState({ result: { setting: "network", label: "Home" } }));
    const flash = document.querySelector(".result-flash")!;
    expect(flash.querySelector(".result-value")).toHaveAttribute("data-kind", "name");
    expect(flash.querySelector(".badge")).toBeNull();
  });

  it("shows the promotion card in the rows' place when a tier is due, and the rows after Not now", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response(null))),
    );
    parts.page.progress.setState({ completed: 5 });
    render(<PanelView />);
    await untilDom(() => screen.queryByRole("button", { name: "Not now" }) !== null);
    expect(screen.queryAllByRole("button", { name: /Opens a small game\.$/ })).toHaveLength(0);
    expect(document.querySelectorAll(".promo-tile")).toHaveLength(4);
    await untilState(parts.page.progress, (state) => "5" in state.promoShown);
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    await untilDom(() => screen.queryAllByRole("button", { name: /Opens a small game\.$/ }).length === 6);
    expect(screen.queryByRole("button", { name: "Not now" })).toBeNull();
    vi.unstubAllGlobals();
  });

  it("opens the settings page in a new tab outside the shell", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(open).toHaveBeenCalledWith("?window=settings", "_blank");
  });

  it("asks the host to hide on Escape and to open settings, and refreshes at every showing", async () => {
    const double = (host = hostDouble());
    const view = render(<PanelView />);
    expect(double.panelHandlers()).toBe(1);
    act(() => double.panelOpened());
    act(() => double.panelOpened());
    expect(refresh).toHaveBeenCalledTimes(3);
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    const own = double.names().filter((name) => name !== "fitPanel" && name !== "onPanelOpened");
    expect(own).toEqual(["hidePanel", "openSettings"]);
    view.unmount();
    expect(double.panelHandlers()).toBe(0);
  });

  it("fits the panel at its width and stops at unmount", () => {
    const double = (host = hostDouble());
    const view = render(<PanelView />);
    const root = document.querySelector(".panel-root");
    expect(double.fits.map((fit) => [fit.content, fit.width, fit.stopped])).toEqual([[root, 380, false]]);
    view.unmount();
    expect(double.fits.map((fit) => fit.stopped)).toEqual([true]);
  });

  it("Escape during a game cancels it and keeps the panel", async () => {
    const double = (host = hostDouble());
    window.history.replaceState(null, "", "/?game=volume.radios");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
    await untilDom(() => document.querySelector(".game-stage") !== null);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(parts.panel.session.getState().active).toBeNull();
    expect(double.names()).not.toContain("hidePanel");
  });
});

// A layout for the panel's root: as tall as what it holds, the way the
// stylesheet makes it (a game, the rows, or the bare card at its minimum),
// reported by a resize observer whenever that height changes.
const layoutHeights = { game: 420, rows: 350, empty: 286 };
function rootHeight(root: Element): number {
  if (root.querySelector(".game-stage")) return layoutHeights.game;
  if (root.querySelector(".settings-list")) return layoutHeights.rows;
  return layoutHeights.empty;
}

class LayoutObserver {
  private watcher: MutationObserver | undefined;
  constructor(private readonly callback: ResizeObserverCallback) {}
  observe(target: Element) {
    let last = rootHeight(target);
    this.watcher = new MutationObserver(() => {
      const height = rootHeight(target);
      if (height === last) return;
      last = height;
      const entry = { borderBoxSize: [{ blockSize: height, inlineSize: 380 }] } as unknown as ResizeObserverEntry;
      this.callback([entry], this);
    });
    this.watcher.observe(target, { subtree: true, childList: true });
  }
  unobserve() {}
  disconnect() {
    this.watcher?.disconnect();
  }
}

// The whole way to the shell: the native host fits the window it measures.
describe("PanelView opening and closing a game", () => {
  const originalObserver = globalThis.ResizeObserver;
  // eslint-disable-next-line @typescript-eslint/unbound-method -- put back after each test, called on its element
  const originalRect = HTMLElement.prototype.getBoundingClientRect;

  beforeEach(() => {
    globalThis.ResizeObserver = LayoutObserver;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      const height = this.classList.contains("panel-root") ? rootHeight(this) : 268;
      return { width: 380, height, top: 0, left: 0, right: 380, bottom: height } as DOMRect;
    };
    shell = installSimulatedShell({ answers: nativeAnswers() });
    host = nativeHost;
    window.history.replaceState(null, "", "/?game=volume.radios");
  });

  afterEach(() => {
    globalThis.ResizeObserver = originalObserver;
    HTMLElement.prototype.getBoundingClientRect = originalRect;
  });

  const fitted = () => shell!.calls.filter((c) => c.cmd === "fit_panel").map((c) => c.args.height);
  const rowsShown = () => {
    const list = document.querySelector(".settings-list");
    return list !== null && (list.parentElement as HTMLElement).style.opacity === "1";
  };

  async function openRadios() {
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
    await untilDom(() => document.querySelector(".radios-list") !== null);
  }

  it.each([
    ["cancelled with Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["finished", () => fireEvent.click(document.querySelectorAll<HTMLElement>('[role="radio"]')[42])],
  ])("keeps the game drawn while it fades out and fits the window once when %s", async (_how, close) => {
    await openRadios();
    expect(fitted()).toEqual([layoutHeights.rows, layoutHeights.game]);
    const before = fitted().length;
    act(() => {
      close();
    });
    await untilDom(() => parts.panel.session.getState().active === null);
    const stage = document.querySelector(".game-stage");
    expect(stage).toHaveAttribute("data-game", "volume.radios");
    expect(stage!.closest("[inert]")).not.toBeNull();
    await untilDom(rowsShown);
    expect(document.querySelector(".game-stage")).toBeNull();
    expect(fitted().slice(before)).toEqual([layoutHeights.rows]);
  });

  // Brightness is not the first row, so the focus has to find its way back to it.
  it.each([
    ["cancelled with Escape", () => userEvent.keyboard("{Escape}")],
    ["finished", () => userEvent.click(document.querySelectorAll<HTMLElement>('[role="radio"]')[42])],
  ])("moves the focus into the game and back to its row when it is %s", async (_how, close) => {
    window.history.replaceState(null, "", "/?game=brightness.radios");
    render(<PanelView />);
    const row = () => screen.getByRole("button", { name: /^Brightness,/ });
    row().focus();
    await userEvent.keyboard("{Enter}");
    await untilDom(() => document.querySelector(".radios-list") !== null);
    expect(document.activeElement?.closest(".game-stage")).not.toBeNull();
    await close();
    await untilDom(rowsShown);
    expect(row()).toHaveFocus();
    // The flash of a finished game leaves it there, while it shows and after.
    await untilState(parts.panel.session, (state) => state.result === null);
    expect(row()).toHaveFocus();
  });

  it("fits the double-size game's window back to the panel's width when Escape comes before it came in", async () => {
    window.history.replaceState(null, "", "/?game=memory.forcequit");
    render(<PanelView />);
    fireEvent.click(screen.getByRole("button", { name: /^Memory,/ }));
    await untilDom(() => shell!.calls.some((c) => c.cmd === "fit_panel" && c.args.width === 760));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(parts.panel.session.getState().active).toBeNull();
    await untilDom(rowsShown);
    await untilDom(() => shell!.calls.filter((c) => c.cmd === "fit_panel").at(-1)!.args.width === 380);
    expect(document.querySelector(".panel")).not.toHaveAttribute("data-size");
  });

  it("cancels a game when Escape comes while the rows are still fading out", async () => {
    render(<PanelView />);
    const stages: Element[] = [];
    const watch = new MutationObserver(() => {
      const stage = document.querySelector(".game-stage");
      if (stage) stages.push(stage);
    });
    watch.observe(document.body, { subtree: true, childList: true });
    fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
    expect(parts.panel.session.getState().active).not.toBeNull();
    expect(document.querySelector(".game-stage")).toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(parts.panel.session.getState().active).toBeNull();
    await untilDom(rowsShown);
    watch.disconnect();
    expect(stages).toEqual([]);
    expect(shell!.commands()).not.toContain("hide_panel");
  });
});
