import { untilHydrated } from "../../test/until";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageTextStorage } from "../bridge/textStorage";
import { createProgressStore } from "./progress";

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

async function hydratedProgress() {
  const store = createProgressStore(pageTextStorage(false));
  await untilHydrated(store);
  return store;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const stored = () => JSON.parse(localStorage.getItem("progress") ?? "null");

describe("progress", () => {
  it("counts finished games and stores the envelope after each", async () => {
    const store = await hydratedProgress();
    store.getState().record();
    store.getState().record();
    await flush();
    expect(store.getState().completed).toBe(2);
    expect(localStorage.getItem("progress")).toBe('{"state":{"completed":2,"promoShown":{}},"version":0}');
  });

  it("continues from the stored count", async () => {
    localStorage.setItem("progress", JSON.stringify({ state: { completed: 4, promoShown: {} }, version: 0 }));
    const store = await hydratedProgress();
    expect(store.getState().dueTier()).toBeNull();
    store.getState().record();
    expect(store.getState().dueTier()).toBe(5);
  });

  it.each([
    [4, {}, null],
    [5, {}, 5],
    [5, { "5": 1 }, null],
    [6, {}, null],
    [25, { "5": 1 }, 25],
    [25, { "25": 1 }, null],
    [0, {}, null],
  ])("at %s games with %j shown, the due tier is %s", async (completed, promoShown, tier) => {
    const store = await hydratedProgress();
    store.setState({ completed, promoShown });
    expect(store.getState().dueTier()).toBe(tier);
  });

  it("marks a tier with the time of showing, keeping the others", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1_765_000_000_000);
    const store = await hydratedProgress();
    store.setState({ completed: 25, promoShown: { "5": 42 } });
    store.getState().markPromo(25);
    expect(store.getState().promoShown).toEqual({ "5": 42, "25": 1_765_000_000_000 });
    expect(store.getState().dueTier()).toBeNull();
    await flush();
    expect(stored().state.promoShown).toEqual({ "5": 42, "25": 1_765_000_000_000 });
  });

  it.each([
    ["not JSON", "oops"],
    ["another version", JSON.stringify({ state: { completed: 9 }, version: 2 })],
    ["a count that is not a whole number", JSON.stringify({ state: { completed: "9" }, version: 0 })],
    ["a negative count", JSON.stringify({ state: { completed: -3 }, version: 0 })],
    ["a fractional count", JSON.stringify({ state: { completed: 2.5 }, version: 0 })],
  ])("starts from zero for %s", async (_, text) => {
    localStorage.setItem("progress", text);
    const store = await hydratedProgress();
    expect(store.getState().completed).toBe(0);
    store.getState().record();
    await flush();
    expect(stored()).toEqual({ state: { completed: 1, promoShown: {} }, version: 0 });
  });

  it("loads a stored count even when the shown tiers are damaged", async () => {
    localStorage.setItem("progress", JSON.stringify({ state: { completed: 3, promoShown: "5" }, version: 0 }));
    const store = await hydratedProgress();
    expect(store.getState()).toMatchObject({ completed: 3, promoShown: {} });
  });
});
