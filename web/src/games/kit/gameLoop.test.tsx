import { cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { handFrames } from "../../../test/frameDouble";
import { capturingElement, firePointer } from "../../../test/pointerDouble";
import { useGameLoop, type GameLoop, type GameLoopRefs } from "./gameLoop";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

interface Context {
  name: string;
}

class Run {
  constructor(
    readonly ctx: Context,
    private readonly log: string[],
  ) {}

  dispose(): void {
    this.log.push(`run ${this.ctx.name} disposed`);
  }
}

type Focus = "element" | "inner" | "nothing";

interface GameProps {
  ctx: Context;
  log: string[];
  focus?: Focus;
  // Replaces the gesture with a follower of the game's own.
  follower?: boolean;
  // Stands for a part the game needs that is not on the page.
  missingPart?: boolean;
  label?: string;
  seen?: (game: GameLoopRefs<HTMLDivElement, Run>) => void;
}

// A game that logs what the loop does to it.
function Game({ ctx, log, focus = "element", follower, missingPart, label, seen }: GameProps) {
  const inner = useRef<HTMLButtonElement>(null);
  const game = useGameLoop(ctx, (): GameLoop<Run> | undefined => {
    if (missingPart) return;
    log.push(`begin ${ctx.name}`);
    const run = new Run(ctx, log);
    return {
      run,
      focus: focus === "element" ? undefined : focus === "inner" ? inner.current : null,
      pointer: follower
        ? () => (log.push("following"), () => void log.push("pointer stopped"))
        : {
            start: (p) => void log.push(`start ${p.x},${p.y}`),
            move: (p) => void log.push(`move ${p.x},${p.y}`),
            end: () => void log.push("end"),
          },
      space: { width: 50, height: 50 },
      frame: ({ now }) => void log.push(`frame ${ctx.name} ${now}`),
      dispose: () => void log.push("game disposed"),
    };
  });
  seen?.(game);
  return (
    <div data-testid="game" tabIndex={-1} ref={game.element}>
      <button ref={inner}>{label}</button>
    </div>
  );
}

describe("useGameLoop", () => {
  it("runs the frame loop from mounting until removal", () => {
    const frames = handFrames();
    const log: string[] = [];
    const view = render(<Game ctx={{ name: "a" }} log={log} />);
    frames.fire(10);
    frames.fire(26);
    expect(log).toEqual(["begin a", "frame a 10", "frame a 26"]);
    view.unmount();
    expect(frames.waiting).toBe(0);
    frames.fire(42);
    expect(log.filter((line) => line.startsWith("frame"))).toHaveLength(2);
  });

  it("makes the run with the component's context, keeps it through re-renders and starts afresh for a new one", () => {
    const frames = handFrames();
    const log: string[] = [];
    let game: GameLoopRefs<HTMLDivElement, Run> | undefined;
    const a = { name: "a" };
    const b = { name: "b" };
    const view = render(<Game ctx={a} log={log} seen={(g) => (game = g)} />);
    expect(game?.run.current?.ctx).toBe(a);
    view.rerender(<Game ctx={a} log={log} label="again" seen={(g) => (game = g)} />);
    frames.fire(10);
    view.rerender(<Game ctx={b} log={log} seen={(g) => (game = g)} />);
    expect(game?.run.current?.ctx).toBe(b);
    frames.fire(26);
    expect(log).toEqual(["begin a", "frame a 10", "run a disposed", "game disposed", "begin b", "frame b 26"]);
    view.unmount();
    expect(game?.run.current).toBeUndefined();
  });

  it("follows the pointer on its element, in the game's space, while mounted and through a re-render", () => {
    handFrames();
    const log: string[] = [];
    const ctx = { name: "a" };
    const view = render(<Game ctx={ctx} log={log} />);
    const element = view.getByTestId("game");
    capturingElement(element, { left: 10, top: 10, width: 100, height: 100 });
    expect(element.style.touchAction).toBe("none");
    firePointer(element, "pointerDown", 30, 50);
    view.rerender(<Game ctx={ctx} log={log} label="again" />);
    firePointer(element, "pointerMove", 60, 90);
    firePointer(element, "pointerUp", 60, 90);
    view.unmount();
    firePointer(element, "pointerDown", 30, 50);
    expect(log.filter((line) => /^(start|move|end)/.test(line))).toEqual(["start 10,20", "move 25,40", "end"]);
  });

  it.each([
    ["a gesture on its element", false, "pointer released"],
    ["a follower of the game's own", true, "pointer stopped"],
  ])("stops the loop, then the pointer (%s), then disposes of the run and the rest", (_, follower, stopped) => {
    const log: string[] = [];
    handFrames(() => log.push("loop stopped"));
    const view = render(<Game ctx={{ name: "a" }} log={log} follower={follower} />);
    const element = view.getByTestId("game");
    const capture = capturingElement(element);
    const release = element.releasePointerCapture.bind(element);
    element.releasePointerCapture = (id) => (log.push("pointer released"), release(id));
    firePointer(element, "pointerDown", 5, 5, 3);
    log.length = 0;
    view.unmount();
    expect(log).toEqual(["loop stopped", stopped, "run a disposed", "game disposed"]);
    if (!follower) expect(capture.held.size).toBe(0);
  });

  it.each([
    ["element", "game"],
    ["inner", "inner"],
    ["nothing", "body"],
  ] as const)("focuses %s at the start", (focus, focused) => {
    handFrames();
    const view = render(<Game ctx={{ name: "a" }} log={[]} focus={focus} />);
    const want = { game: view.getByTestId("game"), inner: view.getByRole("button"), body: document.body }[focused];
    expect(document.activeElement).toBe(want);
  });

  it("starts nothing when the game finds a part missing", () => {
    const frames = handFrames();
    const log: string[] = [];
    const view = render(<Game ctx={{ name: "a" }} log={log} missingPart />);
    expect(frames.waiting).toBe(0);
    expect(view.getByTestId("game").style.touchAction).toBe("");
    expect(document.activeElement).toBe(document.body);
    view.unmount();
    expect(log).toEqual([]);
  });
});
