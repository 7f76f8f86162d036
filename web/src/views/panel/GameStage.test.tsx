import { useState } from "react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { noBridge, type GameBridge, type ToggleContext } from "../../../games/contexts";
import { useSessionStore } from "../../../games/session";
import type { GameDefinition } from "../../../games/types";
import { levelContext } from "../../../games/testContext";
import { GameStage } from "./GameStage";

let mounts = 0;
function Probe({ ctx }: { ctx: { setting: string } }) {
  const [id] = useState(() => ++mounts);
  return <div data-testid="view">{`${ctx.setting} ${id}`}</div>;
}

function definition(overrides: Partial<GameDefinition>): GameDefinition {
  return {
    kind: "level",
    id: "volume.probe",
    setting: "volume",
    title: "Probe",
    hint: "Probe the volume",
    Component: Probe,
    ...overrides,
  };
}

function openGame(game: GameDefinition, key = 1) {
  act(() => useSessionStore.setState({ active: { key, setting: game.setting, game } }));
}

afterEach(() => {
  cleanup();
  act(() => useSessionStore.setState({ active: null, result: null }));
});

describe("GameStage", () => {
  it("renders nothing while no game is open", () => {
    const { container } = render(<GameStage bridge={noBridge} stageRef={() => {}} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("frames the game with its setting, id and hint, and mounts it once measured", () => {
    const game = definition({});
    openGame(game);
    const stageRef = vi.fn();
    const view = render(<GameStage bridge={noBridge} stageRef={stageRef} />);
    const stage = view.container.querySelector(".game-stage")!;
    expect(stage).toHaveAttribute("data-game", "volume.probe");
    expect(stageRef).toHaveBeenCalledWith(stage);
    expect(view.container.querySelector(".game-setting")).toHaveTextContent("Volume");
    expect(view.container.querySelector(".game-hint")).toHaveTextContent("Probe the volumeesc");
    expect(screen.queryByTestId("view")).toBeNull();
    const { ctx } = levelContext();
    view.rerender(<GameStage bridge={{ ...noBridge, level: ctx }} stageRef={stageRef} />);
    expect(screen.getByTestId("view")).toHaveTextContent("volume");
  });

  it("starts a fresh view for every opening of the same game", () => {
    const game = definition({});
    const { ctx } = levelContext();
    const bridge: GameBridge = { ...noBridge, level: ctx };
    openGame(game, 1);
    const view = render(<GameStage bridge={bridge} stageRef={() => {}} />);
    const first = screen.getByTestId("view").textContent;
    view.rerender(<GameStage bridge={{ ...bridge }} stageRef={() => {}} />);
    expect(screen.getByTestId("view").textContent).toBe(first);
    openGame(game, 2);
    view.rerender(<GameStage bridge={bridge} stageRef={() => {}} />);
    expect(screen.getByTestId("view").textContent).not.toBe(first);
  });

  it("gives Escape to the game's cancel before any other handler", () => {
    const game = definition({});
    const { ctx } = levelContext();
    openGame(game);
    const later = vi.fn();
    window.addEventListener("keydown", later);
    render(<GameStage bridge={{ ...noBridge, level: ctx }} stageRef={() => {}} />);
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(later).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(ctx.cancel).toHaveBeenCalledTimes(1);
    expect(later).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", later);
  });

  it("falls back to the session's cancel without a context, also from the back button", () => {
    openGame(definition({}));
    render(<GameStage bridge={noBridge} stageRef={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Back to panel" }));
    expect(useSessionStore.getState().active).toBeNull();
  });

  it.each([
    [false, "Unplug your wifi"],
    [true, "Plug in your wifi"],
  ])("a Wi-Fi game targeting %s shows %s", (target, hint) => {
    const game = definition({
      kind: "toggle",
      id: "wifi.probe",
      setting: "wifi",
      hint: "Plug in your wifi",
      hintOff: "Unplug your wifi",
    });
    openGame(game);
    const toggle = { ...levelContext({ setting: "wifi" }).ctx, initial: !target, target } as unknown as ToggleContext;
    const view = render(<GameStage bridge={{ ...noBridge, toggle }} stageRef={() => {}} />);
    expect(view.container.querySelector(".game-hint span")).toHaveTextContent(hint);
  });
});
