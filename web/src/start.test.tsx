import { afterEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell } from "../test/shellDouble";
import { untilDom } from "../test/until";
import { startPage } from "./start";

const order: string[] = [];
let refreshed: () => void = () => {};
const refreshStarted = () => new Promise<void>((resolve) => (refreshed = resolve));

vi.mock("./App", () => ({
  App: () => {
    order.push("render");
    return <p>app</p>;
  },
}));
vi.mock("./pageView", async (actual) => ({
  ...(await actual<typeof import("./pageView")>()),
  loadView: vi.fn((name: string) => {
    order.push(`load ${name}`);
    return new Promise(() => {});
  }),
}));
// Building the panel's own parts begins its first refresh.
vi.mock("./panelPage", () => ({
  buildPanel: vi.fn(() => {
    order.push("refresh");
    refreshed();
    return {};
  }),
}));

afterEach(() => {
  document.body.innerHTML = "";
  order.length = 0;
  window.history.replaceState(null, "", "/");
});

describe("page entry", () => {
  it("throws Missing #root and starts nothing without the root element", async () => {
    expect(() => startPage()).toThrow("Missing #root");
    expect(document.body).toBeEmptyDOMElement();
    expect(order).toEqual([]);
  });

  it.each([
    ["", ["load panel", "refresh"]],
    ["?window=settings", ["load settings"]],
    ["?window=welcome", ["load welcome"]],
  ])(
    "%j starts loading its own view, and the panel its first refresh without waiting for it",
    async (search, started) => {
      window.history.replaceState(null, "", `/index.html${search}`);
      document.body.innerHTML = '<div id="root"></div>';
      const refreshing = refreshStarted();
      startPage();
      expect(order[0]).toBe(started[0]);
      await untilDom(() => document.getElementById("root")!.textContent === "app");
      if (started.includes("refresh")) await refreshing;
      expect(order.filter((step) => step !== "render")).toEqual(started);
    },
  );

  it("lets the drag areas move the window inside the shell", async () => {
    const shell = installSimulatedShell({ respond: () => null });
    try {
      window.history.replaceState(null, "", "/index.html?window=settings");
      document.body.innerHTML = '<div id="root"></div><div data-quibblepad-drag-region>title</div>';
      startPage();
      document
        .querySelector("[data-quibblepad-drag-region]")!
        .dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
      await untilDom(() => shell.commands().includes("plugin:window|start_dragging"));
    } finally {
      shell.uninstall();
    }
  });
});
