import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { RadiosGame, radiosScrollTop } from "./RadiosGame";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const radioRows = () => [...document.querySelectorAll<HTMLElement>('[role="radio"]')];

describe("RadiosGame", () => {
  it.each([
    [2, 0],
    [4, 0],
    [5, 24],
    [100, 2304],
  ])("opens at %s scrolled to %s px", (initial, top) => {
    expect(radiosScrollTop(initial)).toBe(top);
  });

  it("lists 0 to 100 with the opening value marked", () => {
    const { ctx } = levelContext({ initial: 37, setting: "brightness" });
    render(<RadiosGame ctx={ctx} />);
    // Plain selectors over the 101 rows: the role queries' accessibility walk
    // of every row took most of a second here and several under load.
    const group = screen.getByLabelText("brightness, 0 to 100");
    expect(group).toHaveAttribute("role", "radiogroup");
    const radios = radioRows();
    expect(radios).toHaveLength(101);
    expect(radios[0]).toHaveTextContent("0");
    expect(radios[100]).toHaveTextContent("100");
    expect(radios.every((r) => r.getAttribute("aria-checked") === "false")).toBe(true);
    const on = group.querySelectorAll('.radios-mark[data-on="true"]');
    expect(on).toHaveLength(1);
    expect(on[0].parentElement).toBe(radios[37]);
  });

  it("commits the first clicked value after 200 ms and ignores later clicks", () => {
    const { ctx, played } = levelContext({ initial: 50 });
    render(<RadiosGame ctx={ctx} />);
    const radios = radioRows();
    fireEvent.click(radios[42]);
    fireEvent.click(radios[80]);
    expect(radios[42]).toHaveAttribute("aria-checked", "true");
    expect(radios[80]).toHaveAttribute("aria-checked", "false");
    expect(played).toEqual([["detent", { gain: 0.7 }]]);
    act(() => {
      vi.advanceTimersByTime(199);
    });
    expect(ctx.commit).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(42);
    expect(ctx.preview).not.toHaveBeenCalled();
  });

  it("commits the unchanged value when its own row is clicked, and nothing once removed", () => {
    const first = levelContext({ initial: 50 });
    render(<RadiosGame ctx={first.ctx} />);
    fireEvent.click(radioRows()[50]);
    act(() => {
      vi.advanceTimersByTime(200);
    });
    expect(first.ctx.commit).toHaveBeenCalledWith(50);

    const second = levelContext({ initial: 50 });
    const view = render(<RadiosGame ctx={second.ctx} />);
    fireEvent.click(view.container.querySelectorAll<HTMLElement>('[role="radio"]')[10]);
    view.unmount();
    act(() => {
      vi.advanceTimersByTime(500);
    });
    expect(second.ctx.commit).not.toHaveBeenCalled();
  });
});
