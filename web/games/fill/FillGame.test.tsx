import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../testContext";
import { FillGame } from "./FillGame";
import { outlinePaths } from "./fillMath";

beforeEach(() => {
  // jsdom draws nothing; the game then only runs its frame loop.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("FillGame", () => {
  it.each([
    ["volume", "Color in the speaker"],
    ["brightness", "Color in the light bulb"],
  ] as const)("draws the %s outline on a canvas as wide as the stage allows", (setting, name) => {
    const { ctx } = levelContext({ setting, bounds: { width: 380, height: 268 } });
    const view = render(<FillGame ctx={ctx} />);
    const canvas = screen.getByLabelText(name) as HTMLCanvasElement;
    expect(canvas.style.width).toBe("348px");
    expect(canvas.style.height).toBe("156px");
    expect(canvas.width).toBe(348);
    expect(canvas.height).toBe(156);
    expect(view.container.querySelector(".fill-outline path")).toHaveAttribute("d", outlinePaths[setting]);
    expect(view.container.querySelector(".readout-big")).toHaveTextContent("0");
    expect(view.container.querySelector(".settle-fill")).not.toBeNull();
    expect(screen.getByRole("button", { name: "start over" })).toHaveAttribute("data-variant", "quiet");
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
