// Force Quit dealt while its view's module is still on its way: the stage
// shows the game's head line and "reading memory" until the module arrives.
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { untilDom } from "../../../test/until";
import { noBridge } from "../contexts";
import { GameStage } from "../stage/GameStage";
import { memoryContext } from "../../../test/gameContexts";
import { forceQuitGame } from ".";

const viewModule = vi.hoisted(() => {
  let release!: () => void;
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { arrived, release };
});

vi.mock("./ForceQuitGame", async (importOriginal) => {
  await viewModule.arrived;
  return importOriginal();
});

afterEach(() => cleanup());

it("shows its head line and loading text from the moment it is dealt until its view has loaded", async () => {
  const { ctx } = memoryContext();
  const view = render(
    <GameStage
      game={{ key: 1, setting: "memory", game: forceQuitGame, chances: () => Math.random }}
      bridge={{ ...noBridge, memory: ctx }}
      cancel={() => {}}
      stageRef={() => {}}
    />,
  );
  const stage = view.container.querySelector(".game-stage")!;
  expect(stage.querySelector(".game-loading-head")).toHaveTextContent("Memory used 14.1 GB of 16 GB");
  expect(stage.querySelector(".game-loading-text")).toHaveTextContent("reading memory");
  expect(stage.querySelector(".forcequit")).toBeNull();
  expect(view.container.querySelector(".game-setting")).toHaveTextContent("Memory");

  await act(async () => viewModule.release());
  await untilDom(() => stage.querySelector(".forcequit") !== null);
  // The game's own loading state takes over, with the same texts.
  expect(stage.querySelector(".game-loading")).toBeNull();
  expect(stage.querySelector(".forcequit-head .numerals")).toHaveTextContent("Memory used 14.1 GB of 16 GB");
  expect(screen.getByText("reading memory")).toHaveClass("forcequit-empty");
});
