import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installCanvasDouble } from "../../../test/canvasDouble";
import { capturingElement, firePointer } from "../../../test/pointerDouble";
import { levelContext, withFakeGameClock } from "../../../test/gameContexts";
import { handNumber } from "../../../test/handStrokes";
import { HandwritingGame } from "./HandwritingGame";
import { guessWording, padSize } from "./pad";
import type { Stroke } from "./recognizer";

withFakeGameClock();
let canvases: ReturnType<typeof installCanvasDouble>;
beforeEach(() => {
  canvases = installCanvasDouble();
});

// The game on the panel's stage, its canvas drawn at its own size.
function openGame(overrides: Parameters<typeof levelContext>[0] = {}) {
  const recorded = levelContext(overrides);
  const view = render(<HandwritingGame ctx={recorded.ctx} />);
  const canvas = view.container.querySelector("canvas.handwriting-canvas") as HTMLCanvasElement;
  const { width, height } = padSize(recorded.ctx.bounds);
  const capture = capturingElement(canvas, { left: 0, top: 0, width, height });
  return { ...recorded, view, canvas, capture };
}

function write(canvas: HTMLCanvasElement, strokes: Stroke[]) {
  for (const [first, ...rest] of strokes) {
    firePointer(canvas, "pointerDown", first.x, first.y);
    for (const p of rest) firePointer(canvas, "pointerMove", p.x, p.y);
    firePointer(canvas, "pointerUp", rest.at(-1)?.x ?? first.x, rest.at(-1)?.y ?? first.y);
  }
}

const guess = () => document.querySelector(".handwriting-guess")?.textContent ?? null;
const button = (name: string) => screen.queryByRole("button", { name });

describe("HandwritingGame", () => {
  it("sizes the pad from the stage and asks for a number", () => {
    vi.stubGlobal("devicePixelRatio", 2);
    const { view, canvas } = openGame({ bounds: { width: 380, height: 268 } });
    expect(padSize({ width: 380, height: 268 })).toEqual({ width: 348, height: 168 });
    expect(padSize({ width: 20, height: 60 })).toEqual({ width: 0, height: 0 });
    expect((view.container.querySelector(".handwriting-pad") as HTMLElement).style.height).toBe("168px");
    expect([canvas.width, canvas.height]).toEqual([696, 336]);
    expect(screen.getByText("How loud?")).toBeInTheDocument();
    expect(screen.getByText("write a number")).toBeInTheDocument();
    expect(button("clear")).toBeNull();
    expect(view.container.querySelector(".handwriting")).toHaveFocus();
  });

  it("reads a written 42 700 ms after the pen is lifted, and commits it on sure", () => {
    const { canvas, capture, played, ctx } = openGame();
    write(canvas, handNumber("42"));
    expect(capture.taken).toHaveLength(3);
    expect(capture.released).toHaveLength(3);
    expect(played.filter(([name]) => name === "tick")).toEqual([
      ["tick", { gain: 0.4 }],
      ["tick", { gain: 0.4 }],
      ["tick", { gain: 0.4 }],
    ]);
    expect(screen.queryByText("write a number")).toBeNull();
    expect(button("clear")).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(699);
    });
    expect(guess()).toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(guess()).toMatch(/^That (looks like|is probably) 42\.$/);
    expect(document.querySelector(".handwriting-guess b")).toHaveTextContent("42");
    expect(button("clear")).toBeNull();
    fireEvent.click(button("sure")!);
    expect(played.at(-1)).toEqual(["lock", undefined]);
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(42);
    expect(ctx.preview).not.toHaveBeenCalled();
  });

  it("draws every stroke with the pen and a tap as a dot", () => {
    const { canvas } = openGame();
    const paint = canvases.of(canvas);
    write(canvas, [[{ x: 30, y: 40 }], [{ x: 60, y: 40 }]]);
    write(canvas, [
      [
        { x: 10, y: 10 },
        { x: 20, y: 30 },
      ],
    ]);
    const last = paint.calls.slice(paint.calls.map((c) => c.name).lastIndexOf("clearRect"));
    expect(last.filter((c) => c.name === "arc").map((c) => c.args.slice(0, 3))).toEqual([
      [30, 40, 1.7],
      [60, 40, 1.7],
    ]);
    const line = last.find((c) => c.name === "stroke")!;
    expect(line.brush).toMatchObject({ lineWidth: 3.4, lineCap: "round", lineJoin: "round", strokeStyle: "#000000" });
    expect(last.filter((c) => c.name === "lineTo").map((c) => c.args)).toEqual([[20, 30]]);
  });

  it("shows nothing for taps alone and keeps them with the clear button", () => {
    const { canvas } = openGame();
    write(canvas, [[{ x: 30, y: 40 }]]);
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(guess()).toBeNull();
    expect(button("clear")).not.toBeNull();
  });

  it("withdraws the guess at the next pen-down and reads all strokes again after the next pen-up", () => {
    const { canvas, ctx } = openGame();
    const [four1, four2, two] = handNumber("42");
    write(canvas, [four1]);
    act(() => {
      vi.advanceTimersByTime(600);
    });
    // A pen-down cancels the reading due; the stroke is held past it.
    firePointer(canvas, "pointerDown", four2[0].x, four2[0].y);
    act(() => {
      vi.advanceTimersByTime(300);
    });
    expect(guess()).toBeNull();
    for (const p of four2.slice(1)) firePointer(canvas, "pointerMove", p.x, p.y);
    firePointer(canvas, "pointerUp", four2.at(-1)!.x, four2.at(-1)!.y);
    act(() => {
      vi.advanceTimersByTime(700);
    });
    expect(guess()).toMatch(/ 4\.$/);
    firePointer(canvas, "pointerDown", two[0].x, two[0].y);
    expect(guess()).toBeNull();
    for (const p of two.slice(1)) firePointer(canvas, "pointerMove", p.x, p.y);
    firePointer(canvas, "pointerUp", two.at(-1)!.x, two.at(-1)!.y);
    act(() => {
      vi.advanceTimersByTime(699);
    });
    expect(guess()).toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(guess()).toMatch(/ 42\.$/);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it.each(["absolutely not", "clear"])("wipes the pad on %s", (name) => {
    const { canvas, ctx } = openGame();
    const paint = canvases.of(canvas);
    write(canvas, handNumber("7"));
    if (name === "absolutely not")
      act(() => {
        vi.advanceTimersByTime(700);
      });
    fireEvent.click(button(name)!);
    expect(guess()).toBeNull();
    expect(screen.getByText("write a number")).toBeInTheDocument();
    expect(paint.calls.at(-1)!.name).toBe("clearRect");
    // Nothing is read from the wiped strokes, and the next number starts afresh.
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(guess()).toBeNull();
    write(canvas, handNumber("42"));
    act(() => {
      vi.advanceTimersByTime(700);
    });
    expect(guess()).toMatch(/ 42\.$/);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("cancels a pending reading when it is removed", () => {
    const { canvas, view } = openGame();
    const before = vi.getTimerCount();
    write(canvas, handNumber("7"));
    expect(vi.getTimerCount()).toBe(before + 1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(before);
  });

  it.each([
    [0.9, "That looks like"],
    [0.5501, "That looks like"],
    [0.55, "That is probably"],
    [0.1, "That is probably"],
  ])("words a reading of confidence %f as %s", (confidence, words) => {
    expect(guessWording(confidence)).toBe(words);
  });
});
