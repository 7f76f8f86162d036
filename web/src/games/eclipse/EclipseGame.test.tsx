import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { capturingElement, firePointer } from "../../../test/pointerDouble";
import { levelContext, withFakeGameClock } from "../../../test/gameContexts";
import { EclipseGame } from "./EclipseGame";
import { lightLeft } from "./eclipseMath";

withFakeGameClock();

function openGame(overrides: Parameters<typeof levelContext>[0] = {}) {
  const recorded = levelContext({ setting: "brightness", bounds: { width: 348, height: 268 }, ...overrides });
  const view = render(<EclipseGame ctx={recorded.ctx} />);
  const root = view.container.querySelector(".eclipse") as HTMLElement;
  const capture = capturingElement(root, { left: 0, top: 0, width: 348, height: 268 });
  const moon = screen.getByRole("slider", { name: "Moon. Cover the sun to lower the brightness." });
  const sun = view.container.querySelector(".eclipse-sun") as HTMLElement;
  return { ...recorded, view, root, capture, moon, sun };
}

// The moon's centre from its transform.
function moonCentre(moon: HTMLElement) {
  const [, x, y] = /translate\((-?[\d.]+)px, (-?[\d.]+)px\)/.exec(moon.style.transform)!;
  return { x: Number(x) + 47, y: Number(y) + 47 };
}

describe("EclipseGame", () => {
  it("draws the readout, a sun of twelve rays and the moon, and takes the focus", () => {
    const { view, moon, sun, root } = openGame();
    expect(view.container.querySelector(".eclipse-readout .readout-big")).toHaveTextContent("100");
    expect(view.container.querySelector(".eclipse-readout .settle-fill")).not.toBeNull();
    expect(sun).toHaveAttribute("aria-hidden", "true");
    expect([...sun.querySelectorAll(".eclipse-ray")].map((r) => (r as HTMLElement).style.transform)).toEqual(
      Array.from({ length: 12 }, (_, i) => `rotate(${i * 30}deg)`),
    );
    expect(sun.querySelector(".eclipse-disc")).not.toBeNull();
    expect(sun.style.getPropertyValue("--sun-light")).toBe("");
    expect(moon).toHaveAttribute("aria-valuemin", "0");
    expect(moon).toHaveAttribute("aria-valuemax", "100");
    act(() => {
      vi.advanceTimersByTime(17);
    });
    const start = moonCentre(moon);
    expect(start.x).toBeCloseTo(69, 0);
    expect(start.y).toBeCloseTo(132, 0);
    expect(root).toHaveFocus();
  });

  it("drags the moon with a captured pointer, shows and previews the light, and commits it", () => {
    const { root, capture, moon, sun, ctx, view } = openGame();
    act(() => {
      vi.advanceTimersByTime(17);
    });
    const grab = moonCentre(moon);
    firePointer(root, "pointerDown", grab.x, grab.y, 7);
    expect(capture.taken).toEqual([7]);
    // The moon's centre 30 px left of the sun's, at (144, 142).
    firePointer(root, "pointerMove", 144, 142, 7);
    act(() => {
      vi.advanceTimersByTime(17);
    });
    const value = Math.round(lightLeft(Math.hypot(moonCentre(moon).x - 174, moonCentre(moon).y - 142)));
    expect(value).toBeGreaterThan(30);
    expect(value).toBeLessThan(45);
    const readout = view.container.querySelector(".readout-big")!;
    expect(readout).toHaveTextContent(String(value));
    expect(moon).toHaveAttribute("aria-valuenow", String(value));
    expect(Number(sun.style.getPropertyValue("--sun-light"))).toBeCloseTo(0.12 + 0.88 * (value / 100), 9);
    expect(ctx.preview).toHaveBeenLastCalledWith(value);
    firePointer(root, "pointerUp", 144, 142, 7);
    expect(capture.released).toEqual([7]);
    act(() => {
      vi.advanceTimersByTime(1100);
    });
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(value);
  });

  it("ignores a press away from the moon, and stops when removed", () => {
    const { root, capture, ctx, view } = openGame();
    firePointer(root, "pointerDown", 300, 40);
    expect(capture.taken).toEqual([]);
    act(() => {
      vi.advanceTimersByTime(17);
    });
    const moon = screen.getByRole("slider");
    const grab = moonCentre(moon);
    firePointer(root, "pointerDown", grab.x, grab.y);
    firePointer(root, "pointerUp", grab.x, grab.y);
    view.unmount();
    act(() => {
      vi.advanceTimersByTime(3000);
    });
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
