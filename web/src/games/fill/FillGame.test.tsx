import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installCanvasDouble, type RecordingContext2D } from "../../../test/canvasDouble";
import { capturingElement, firePointer } from "../../../test/pointerDouble";
import { levelContext, withFakeGameClock } from "../../../test/gameContexts";
import { FillGame } from "./FillGame";
import { coverageToValue, outlinePaths } from "./fillMath";

// The sample canvas reads back 1000 opaque pixels for the outline alone and
// `painted` once the paint has been drawn into it.
let painted = 0;
let canvases: ReturnType<typeof installCanvasDouble>;
withFakeGameClock();
beforeEach(() => {
  painted = 0;
  canvases = installCanvasDouble((context: RecordingContext2D) => (context.named("drawImage").length ? painted : 1000));
});
afterEach(() => vi.unstubAllGlobals());

describe("FillGame", () => {
  it.each([
    ["volume", "Color in the speaker"],
    ["brightness", "Color in the light bulb"],
  ] as const)("draws the %s outline on a canvas as wide as the stage allows", (setting, name) => {
    const { ctx } = levelContext({ setting, bounds: { width: 380, height: 268 } });
    const view = render(<FillGame ctx={ctx} />);
    const canvas = screen.getByLabelText<HTMLCanvasElement>(name);
    expect(canvas.style.width).toBe("348px");
    expect(canvas.style.height).toBe("156px");
    expect(canvas.width).toBe(348);
    expect(canvas.height).toBe(156);
    expect(view.container.querySelector(".fill-outline path")).toHaveAttribute("d", outlinePaths[setting]);
    expect(view.container.querySelector(".readout-big")).toHaveTextContent("0");
    expect(view.container.querySelector(".settle-fill")).not.toBeNull();
    expect(screen.getByRole("button", { name: "start over" })).toHaveAttribute("data-variant", "quiet");
  });

  it("paints where the pointer goes and commits the sampled coverage once the user rests", () => {
    const { ctx, played } = levelContext({ bounds: { width: 380, height: 268 } });
    const view = render(<FillGame ctx={ctx} />);
    const canvas = screen.getByLabelText<HTMLCanvasElement>("Color in the speaker");
    // Drawn at half its size: pointer points are doubled into canvas px.
    const capture = capturingElement(canvas, { left: 10, top: 20, width: 174, height: 78 });
    const paint = canvases.of(canvas);
    firePointer(canvas, "pointerDown", 60, 50, 4);
    firePointer(canvas, "pointerMove", 70, 60, 4);
    expect(paint.named("arc")[0].args.slice(0, 3)).toEqual([100, 60, 10]);
    expect(paint.named("lineTo")[0].args).toEqual([120, 80]);
    expect(paint.named("stroke")[0].brush.lineWidth).toBe(20);
    painted = 470;
    act(() => {
      vi.advanceTimersByTime(100);
    });
    firePointer(canvas, "pointerUp", 70, 60, 4);
    expect(capture.released).toEqual([4]);
    const value = coverageToValue(0.47);
    expect(ctx.preview).toHaveBeenLastCalledWith(value);
    expect(view.container.querySelector(".readout-big")).toHaveTextContent("49");
    const bar = view.container.querySelector(".settle-fill") as HTMLElement;
    act(() => {
      vi.advanceTimersByTime(780);
    });
    expect(played.some(([name]) => name === "lock")).toBe(false);
    act(() => {
      vi.advanceTimersByTime(40);
    });
    expect(played.filter(([name]) => name === "lock")).toHaveLength(1);
    expect(bar.style.transform).toBe("scaleX(1)");
    act(() => {
      vi.advanceTimersByTime(200);
    });
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(value);
  });

  it("starts over from an empty canvas and previews 0", () => {
    const { ctx, played } = levelContext();
    render(<FillGame ctx={ctx} />);
    const canvas = screen.getByLabelText<HTMLCanvasElement>("Color in the speaker");
    capturingElement(canvas, { left: 0, top: 0, width: 348, height: 156 });
    firePointer(canvas, "pointerDown", 100, 60);
    painted = 800;
    act(() => {
      vi.advanceTimersByTime(100);
    });
    firePointer(canvas, "pointerUp", 100, 60);
    const readout = document.querySelector(".readout-big")!;
    expect(readout).toHaveTextContent("86");
    canvas.width = 1;
    fireEvent.click(screen.getByRole("button", { name: "start over" }));
    expect(canvas.width).toBe(348);
    expect(ctx.preview).toHaveBeenLastCalledWith(0);
    expect(played.at(-1)).toEqual(["detach", { gain: 0.5 }]);
    act(() => {
      vi.advanceTimersByTime(20);
    });
    expect(readout).toHaveTextContent("0");
  });

  it("fades its noise loop out when removed", () => {
    const { ctx, levels } = levelContext();
    const view = render(<FillGame ctx={ctx} />);
    const before = levels.length;
    view.unmount();
    expect(levels.slice(before)).toEqual([0]);
    expect(ctx.commit).not.toHaveBeenCalled();
  });
});
