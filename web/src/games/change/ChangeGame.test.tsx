import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { levelContext, withFakeGameClock } from "../../../test/gameContexts";
import { ChangeGame } from "./ChangeGame";
import { flickerDelay } from "./changeMath";

withFakeGameClock();

describe("ChangeGame", () => {
  it("names its setting and shows the opening value", () => {
    const { ctx } = levelContext({ initial: 64, setting: "brightness" });
    render(<ChangeGame ctx={ctx} />);
    const button = screen.getByRole("button", {
      name: "Change the brightness to an unpredictable value",
    });
    expect(button).toHaveTextContent("Change brightness");
    expect(screen.getByText("64")).toHaveClass("readout-big");
  });

  it.each([
    [false, 620],
    [true, 120],
  ])("with reduced motion %s flickers for %s ms, then commits 320 ms later", (reducedMotion, flicker) => {
    const { ctx, played } = levelContext({ initial: 100, reducedMotion });
    vi.spyOn(Math, "random").mockReturnValue(0.999);
    render(<ChangeGame ctx={ctx} />);
    const button = screen.getByRole("button");
    fireEvent.click(button);
    expect(button).toBeDisabled();
    expect(played[0]).toEqual(["thud", { gain: 0.4, rate: 1.3 }]);
    act(() => {
      vi.advanceTimersByTime(flicker - 20);
    });
    expect(played.some(([name]) => name === "lock")).toBe(false);
    expect(played.filter(([name]) => name === "tick").length).toBeGreaterThan(0);
    act(() => {
      vi.advanceTimersByTime(40);
    });
    expect(played.filter(([name]) => name === "lock")).toHaveLength(1);
    // randomOtherValue(100, 0.999) is 99.
    expect(screen.getByText("99")).toHaveClass("readout-big");
    act(() => {
      vi.advanceTimersByTime(300);
    });
    expect(ctx.commit).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(40);
    });
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(99);
    fireEvent.click(button);
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(ctx.commit).toHaveBeenCalledTimes(1);
  });

  it("flickers random numbers, ever slower, and shows the final value only at the end", () => {
    const { ctx } = levelContext({ initial: 100 });
    // The first draw picks the final value (99); every later one is a flicker.
    vi.spyOn(Math, "random").mockReturnValueOnce(0.999).mockReturnValue(0.1);
    const view = render(<ChangeGame ctx={ctx} />);
    const number = view.container.querySelector(".readout-big")!;
    const ticks: { at: number; shown: string }[] = [];
    ctx.sounds.play = (name) => {
      if (name === "tick") ticks.push({ at: performance.now(), shown: number.textContent });
    };
    const start = performance.now();
    fireEvent.click(screen.getByRole("button"));
    act(() => {
      vi.advanceTimersByTime(700);
    });
    expect(ticks.length).toBeGreaterThan(5);
    // A flicker due exactly at the end would show the final value; none before it may.
    const flickers = ticks.filter((t) => t.at - start < 620);
    expect(flickers.length).toBeGreaterThanOrEqual(ticks.length - 1);
    expect(flickers.every((t) => t.shown === "10")).toBe(true);
    expect(number.textContent).toBe("99");
    // Each wait follows the progress of the flicker that started it, to within a frame.
    for (let i = 1; i < ticks.length; i++) {
      const wait = flickerDelay((ticks[i - 1].at - start) / 620);
      const gap = ticks[i].at - ticks[i - 1].at;
      expect(gap).toBeGreaterThanOrEqual(wait);
      expect(gap).toBeLessThan(wait + 17);
    }
    const gaps = ticks.slice(1).map((t, i) => t.at - ticks[i].at);
    expect(gaps[0]).toBeLessThan(50);
    expect(Math.max(...gaps)).toBeGreaterThan(80);
  });

  it("never commits once removed", () => {
    const { ctx } = levelContext({ initial: 10 });
    const view = render(<ChangeGame ctx={ctx} />);
    fireEvent.click(view.getByRole("button"));
    act(() => {
      vi.advanceTimersByTime(700);
    });
    view.unmount();
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(ctx.commit).not.toHaveBeenCalled();
  });
});
