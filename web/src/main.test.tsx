import { afterEach, describe, expect, it, vi } from "vitest";

const order: string[] = [];

vi.mock("../games/registry", () => ({
  registerAll: vi.fn(() => order.push("registerAll")),
}));
vi.mock("./App", () => ({
  App: () => {
    order.push("render");
    return <p>app</p>;
  },
}));

afterEach(() => {
  document.body.innerHTML = "";
  order.length = 0;
});

describe("page entry", () => {
  it("throws Missing #root and renders nothing without the root element", async () => {
    vi.resetModules();
    await expect(import("./main")).rejects.toThrow("Missing #root");
    expect(document.body).toBeEmptyDOMElement();
  });

  it("registers the games once, before the first render", async () => {
    document.body.innerHTML = '<div id="root"></div>';
    vi.resetModules();
    await import("./main");
    await vi.waitFor(() => expect(document.getElementById("root")).toHaveTextContent("app"));
    expect(order[0]).toBe("registerAll");
    expect(order.filter((step) => step === "registerAll")).toHaveLength(1);
    expect(order).toContain("render");
  });
});
