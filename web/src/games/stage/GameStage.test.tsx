import { lazy, useEffect, useState } from "react";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { seededChance } from "../chance";
import { noBridge, type GameBridge, type LevelContext, type ToggleContext } from "../contexts";
import type { ActiveGame, GameDefinition } from "../types";
import { lazyGame } from "../lazyGame";
import { levelContext } from "../../../test/gameContexts";
import { untilDom } from "../../../test/until";
import { GameStage, stageCancel } from "./GameStage";
import { useGameEscape } from "./useGameEscape";
import { partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest();
const { render, renderHook } = parts;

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

function opened(game: GameDefinition, key = 1): ActiveGame {
  return { key, setting: game.setting, game, chances: () => Math.random };
}

afterEach(() => cleanup());

describe("GameStage", () => {
  it("frames the game with its setting, id and hint, and mounts it once measured", () => {
    const game = opened(definition({}));
    const stageRef = vi.fn();
    const view = render(<GameStage game={game} bridge={noBridge} cancel={() => {}} stageRef={stageRef} />);
    const stage = view.container.querySelector(".game-stage")!;
    expect(stage).toHaveAttribute("data-game", "volume.probe");
    expect(stageRef).toHaveBeenCalledWith(stage);
    expect(view.container.querySelector(".game-setting")).toHaveTextContent("Volume");
    expect(view.container.querySelector(".game-hint")).toHaveTextContent("Probe the volumeesc");
    expect(screen.queryByTestId("view")).toBeNull();
    const { ctx } = levelContext();
    view.rerender(<GameStage game={game} bridge={{ ...noBridge, level: ctx }} cancel={() => {}} stageRef={stageRef} />);
    expect(screen.getByTestId("view")).toHaveTextContent("volume");
  });

  it("starts a fresh view for every opening of the same game", () => {
    const game = definition({});
    const { ctx } = levelContext();
    const bridge: GameBridge = { ...noBridge, level: ctx };
    const stage = (key: number, b: GameBridge) => (
      <GameStage game={opened(game, key)} bridge={b} cancel={() => {}} stageRef={() => {}} />
    );
    const view = render(stage(1, bridge));
    const first = screen.getByTestId("view").textContent;
    view.rerender(stage(1, { ...bridge }));
    expect(screen.getByTestId("view").textContent).toBe(first);
    view.rerender(stage(2, bridge));
    expect(screen.getByTestId("view").textContent).not.toBe(first);
  });

  it("draws the same at a view's mount however often its first render is done again", async () => {
    const seededDraw = seededChance(16)();
    const drawnAtRenders: number[] = [];
    let deliver!: (module: { default: () => null }) => void;
    // A part of the view that is still on its way: the view's first render is thrown away.
    const Later = lazy(() => new Promise<{ default: () => null }>((resolve) => (deliver = resolve)));
    function Drawing({ ctx }: { ctx: LevelContext }) {
      const [drawn] = useState(() => ctx.random());
      drawnAtRenders.push(drawn);
      return (
        <div data-testid="view">
          {drawn}
          <Later />
        </div>
      );
    }
    const game: ActiveGame = {
      key: 1,
      setting: "volume",
      game: definition({ Component: Drawing }),
      chances: () => seededChance(16),
    };
    render(
      <GameStage
        game={game}
        bridge={{ ...noBridge, level: levelContext().ctx }}
        cancel={() => {}}
        stageRef={() => {}}
      />,
    );
    expect(screen.queryByTestId("view")).toBeNull();
    expect(drawnAtRenders.length).toBeGreaterThan(0);
    await act(async () => deliver({ default: () => null }));
    await untilDom(() => screen.queryByTestId("view") !== null);
    expect(screen.getByTestId("view")).toHaveTextContent(String(seededDraw));
    expect(drawnAtRenders.length).toBeGreaterThan(1);
    expect(new Set(drawnAtRenders)).toEqual(new Set([seededDraw]));
  });

  it("marks the stage started only once the view's own effects have run, at every opening", () => {
    const startedAtViewEffect: (string | null)[] = [];
    function Starting() {
      useEffect(() => {
        startedAtViewEffect.push(document.querySelector(".game-stage")!.getAttribute("data-started"));
      }, []);
      return null;
    }
    const game = definition({ Component: Starting });
    const bridge: GameBridge = { ...noBridge, level: levelContext().ctx };
    const stage = (key: number) => (
      <GameStage game={opened(game, key)} bridge={bridge} cancel={() => {}} stageRef={() => {}} />
    );
    const view = render(stage(1));
    expect(view.container.querySelector(".game-stage")).toHaveAttribute("data-started", "");
    view.rerender(stage(2));
    expect(view.container.querySelector(".game-stage")).toHaveAttribute("data-started", "");
    expect(startedAtViewEffect).toEqual([null, null]);
  });

  it("calls the cancel it was given from the back button", () => {
    const cancel = vi.fn();
    render(<GameStage game={opened(definition({}))} bridge={noBridge} cancel={cancel} stageRef={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Back to panel" }));
    expect(cancel).toHaveBeenCalledTimes(1);
  });

  it("takes the context's cancel in the order level, toggle, network, memory, else the session's", () => {
    const session = vi.fn();
    const level = levelContext().ctx;
    const toggle = { ...levelContext({ setting: "wifi" }).ctx, cancel: vi.fn() } as unknown as ToggleContext;
    expect(stageCancel(noBridge, session)).toBe(session);
    expect(stageCancel({ ...noBridge, toggle }, session)).toBe(toggle.cancel);
    expect(stageCancel({ ...noBridge, level, toggle }, session)).toBe(level.cancel);
  });

  it.each([
    ["with a loading state", { head: (ctx: { setting: string }) => `${ctx.setting} at 40`, text: "warming up" }],
    ["without one", undefined],
  ])(
    "frames a game whose view is still loading, %s, and puts its view in place once loaded",
    async (_name, loading) => {
      let deliver!: (module: { Probe: typeof Probe }) => void;
      const held = new Promise<{ Probe: typeof Probe }>((resolve) => (deliver = resolve));
      const game = definition({ loading, Component: lazyGame(() => held, "Probe") });
      const { ctx } = levelContext();
      const view = render(
        <GameStage game={opened(game)} bridge={{ ...noBridge, level: ctx }} cancel={() => {}} stageRef={() => {}} />,
      );
      const stage = view.container.querySelector(".game-stage")!;
      expect(view.container.querySelector(".game-setting")).toHaveTextContent("Volume");
      expect(screen.getByRole("button", { name: "Back to panel" })).toBeInTheDocument();
      expect(view.container.querySelector(".game-hint")).toHaveTextContent("Probe the volumeesc");
      expect(stage.querySelector(".game-loading-head")?.textContent).toBe(loading ? "volume at 40" : undefined);
      expect(stage.querySelector(".game-loading-text")?.textContent).toBe(loading ? "warming up" : undefined);
      expect(screen.queryByTestId("view")).toBeNull();
      expect(stage).not.toHaveAttribute("data-started");
      await act(async () => deliver({ Probe }));
      await untilDom(() => screen.queryByTestId("view") !== null);
      expect(stage.querySelector(".game-loading")).toBeNull();
      expect(stage).toHaveAttribute("data-started", "");
    },
  );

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
    const toggle = { ...levelContext({ setting: "wifi" }).ctx, initial: !target, target } as unknown as ToggleContext;
    const view = render(
      <GameStage game={opened(game)} bridge={{ ...noBridge, toggle }} cancel={() => {}} stageRef={() => {}} />,
    );
    expect(view.container.querySelector(".game-hint span")).toHaveTextContent(hint);
  });
});

describe("useGameEscape", () => {
  afterEach(() => act(() => parts.panel.session.setState({ active: null })));

  it("gives Escape to the current cancel before any other handler, only while a game is open", () => {
    const later = vi.fn();
    window.addEventListener("keydown", later);
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(({ cancel }) => useGameEscape(cancel), {
      initialProps: { cancel: first },
    });
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(later).toHaveBeenCalledTimes(1);
    // Open without a render in between: the key still goes to the game.
    parts.panel.session.setState({ active: opened(definition({})) });
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(first).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(later).toHaveBeenCalledTimes(2);
    rerender({ cancel: second });
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
    expect(later).toHaveBeenCalledTimes(2);
    act(() => unmount());
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(second).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", later);
  });
});
