import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toggleContext, withFakeGameClock } from "../../../test/gameContexts";
import { RunawayGame } from "./RunawayGame";

withFakeGameClock();

// jsdom lays nothing out: the game's element sits at the window's origin.
const pointerAt = (x: number, y: number) =>
  act(() => void window.dispatchEvent(new PointerEvent("pointermove", { clientX: x, clientY: y })));
const frames = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

describe("RunawayGame", () => {
  it.each([
    [true, "MUTE"],
    [false, "UNMUTE"],
  ])("with target %s promises %s on a button that takes focus and cannot be pressed", (target, label) => {
    const { ctx } = toggleContext({ target });
    render(<RunawayGame ctx={ctx} />);
    const button = screen.getByRole("button", {
      name: `${label}. This button cannot be pressed and the game cannot be won. Press Escape to go back.`,
    });
    expect(button).toHaveTextContent(label);
    expect(button).toHaveAttribute("aria-disabled", "true");
    expect(button).toHaveFocus();
    fireEvent.click(button);
    fireEvent.keyDown(button, { key: "Enter" });
    fireEvent.keyDown(button, { key: " " });
    frames(500);
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(ctx.cancel).not.toHaveBeenCalled();
  });

  it("flees a pointer that comes close, counting dodges and whooshing", () => {
    // The escape spot carries a random share: fixed here, so that where the
    // button lands (and whether it must dodge again within 400 ms) is the same every run.
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const { ctx, played } = toggleContext();
    const view = render(<RunawayGame ctx={ctx} />);
    const button = screen.getByRole("button");
    const count = view.container.querySelector(".runaway-count")!;
    frames(100);
    const start = button.style.transform;
    expect(start).toBe("translate(126.00px, 108.00px) rotate(0.00deg)");
    expect(count).toHaveTextContent(/^$/);
    expect(count).toHaveAttribute("aria-hidden", "true");
    pointerAt(190, 134);
    frames(400);
    expect(button.style.transform).not.toBe(start);
    expect(count).toHaveTextContent("1 dodged");
    expect(played).toContainEqual(["whoosh", { gain: 0.75 }]);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("stops following the pointer when it is removed", () => {
    const { ctx, played } = toggleContext();
    const view = render(<RunawayGame ctx={ctx} />);
    view.unmount();
    pointerAt(190, 134);
    frames(400);
    expect(played).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
