// The panel's first draw comes before Motion's animation code: a game opened
// in between waits behind the rows until that code has arrived, and the rows
// then fade out instead of vanishing.
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, expect, it, vi, beforeEach } from "vitest";
import { registerAll } from "../../games/registry";
import { untilDom } from "../../../test/until";
import { systemDefaults } from "../../stores/system";
import { loadMotionFeatures } from "../../ui/motion";
import { PanelView } from "./PanelView";
import { partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest();
const { render } = parts;
beforeEach(() => {
  parts.panel.system.setState({ ...systemDefaults(), refresh: () => Promise.resolve() });
});

const featuresFetch = vi.hoisted(() => {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  return { released, release };
});

vi.mock("../../ui/motionFeatures", async (original) => {
  await featuresFetch.released;
  return original();
});

beforeAll(() => {
  registerAll();
  window.history.replaceState(null, "", "/?game=volume.change");
});

afterEach(() => cleanup());

it("cancels with Escape a game opened before the animation code arrived, which never shows", async () => {
  render(<PanelView />);
  // From the records: a stage added and removed again before the observer ran counts too.
  let stageShown = false;
  const watch = new MutationObserver((records) => {
    const added = records.flatMap((record) => [...record.addedNodes]);
    stageShown ||= added.some(
      (node) => node instanceof Element && (node.matches(".game-stage") || node.querySelector(".game-stage")),
    );
  });
  watch.observe(document.body, { subtree: true, childList: true });
  fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
  expect(parts.panel.session.getState().active).not.toBeNull();
  fireEvent.keyDown(window, { key: "Escape" });
  expect(parts.panel.session.getState().active).toBeNull();
  await act(() => Promise.resolve());
  watch.disconnect();
  expect(stageShown).toBe(false);
  expect(screen.getByRole("button", { name: /^Volume,/ })).toBeInTheDocument();
});

it("shows a game opened before the animation code arrived once it has, fading the rows out", async () => {
  render(<PanelView />);
  fireEvent.click(screen.getByRole("button", { name: /^Volume,/ }));
  expect(parts.panel.session.getState().active?.game.id).toBe("volume.change");
  expect(document.querySelector(".settings-list")).not.toBeNull();
  expect(document.querySelector(".game-stage")).toBeNull();

  // The rows' opacity at each change of the document while a game is open.
  const rowOpacities: number[] = [];
  let stageShown = false;
  const watch = new MutationObserver(() => {
    const rows = document.querySelector<HTMLElement>(".settings-list")?.parentElement;
    if (parts.panel.session.getState().active && rows) rowOpacities.push(Number(rows.style.opacity || 1));
    stageShown ||= document.querySelector(".game-stage") !== null;
  });
  watch.observe(document.body, { subtree: true, childList: true, attributes: true });
  featuresFetch.release();
  await act(() => loadMotionFeatures());
  await untilDom(() => document.querySelector(".game-stage") !== null);
  watch.disconnect();

  expect(stageShown).toBe(true);
  // The rows faded out after the game opened (on a slow machine perhaps in a single step).
  expect(rowOpacities.some((opacity) => opacity < 1)).toBe(true);
  expect(document.querySelector(".settings-list")).toBeNull();
});
