import { act, fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toggleContext, withFakeGameClock } from "../../../test/gameContexts";
import { PlugGame } from "./PlugGame";

withFakeGameClock();

const wait = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

// jsdom lays nothing out, so client positions are the game's own (380 x 268:
// the seated plug's centre is at (326, 150.08)).
function pointer(target: Element, type: string, x: number, y: number) {
  act(() => void fireEvent(target, new PointerEvent(type, { clientX: x, clientY: y, pointerId: 1, bubbles: true })));
}

function game(target: boolean) {
  const made = toggleContext({ setting: "wifi", target });
  const view = render(<PlugGame ctx={made.ctx} />);
  const grab = view.container.querySelector(".plug-grab")!;
  const status = view.container.querySelector(".plug-status")!;
  return { ...made, view, grab, status };
}

describe("PlugGame", () => {
  it.each([
    [true, "no connection", "false", "translate(114.00 150.08) rotate(0)"],
    [false, "connected", "true", "translate(326.00 150.08) rotate(0)"],
  ])("with target %s starts with the status %s and the plug in place", (target, text, live, transform) => {
    const { view, status } = game(target);
    expect(status).toHaveTextContent(text);
    expect(status).toHaveAttribute("data-live", live);
    expect(view.container.querySelector(".plug")).toHaveFocus();
    expect(view.container.querySelector(".plug-svg")).toHaveAttribute("aria-hidden", "true");
    expect(view.container.querySelector(".plug-svg")).toHaveAttribute("viewBox", "0 0 380 268");
    expect(view.container.querySelector(".plug-socket-body")).toHaveAttribute("x", "346");
    expect(view.container.querySelector("g:last-of-type")).toHaveAttribute("transform", transform);
    expect(view.container.querySelector(".plug-cable")!.getAttribute("points")!.split(" ")).toHaveLength(14);
  });

  it("unplugs on a 150 px pull and commits false 620 ms later", () => {
    const { ctx, grab, status, played } = game(false);
    pointer(grab, "pointerdown", 326, 150);
    pointer(grab, "pointermove", 250, 150);
    wait(100);
    expect(ctx.commit).not.toHaveBeenCalled();
    pointer(grab, "pointermove", 176, 150);
    expect(played.at(-1)).toEqual(["detach", { gain: 1 }]);
    wait(20);
    expect(status).toHaveTextContent("disconnected");
    expect(status).toHaveAttribute("data-live", "false");
    wait(590);
    expect(ctx.commit).not.toHaveBeenCalled();
    wait(20);
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith(false);
  });

  it("has the socket throw back three inserts and seat the fourth, then commits true", () => {
    const { ctx, view, grab, played } = game(true);
    const plug = view.container.querySelector(".plug-svg > g:last-of-type")!;
    const plugAt = () => {
      const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(plug.getAttribute("transform")!)!;
      return { x: Number(x), y: Number(y) };
    };
    const thrownBack = () => played.filter(([name]) => name === "thud").length;
    const seated = () => played.some(([name]) => name === "snap");
    for (let insert = 0; insert < 6 && !seated(); insert++) {
      const before = thrownBack();
      const { x, y } = plugAt();
      pointer(grab, "pointerdown", x, y);
      // Held at the socket until it answers.
      for (let frame = 0; frame < 120 && thrownBack() === before && !seated(); frame++) {
        pointer(grab, "pointermove", 330, 150);
        wait(16);
      }
      pointer(grab, "pointerup", 330, 150);
      wait(1000);
    }
    expect(thrownBack()).toBe(3);
    expect(seated()).toBe(true);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(true);
  });

  it("shows the socket's taunt instead of the status while it lasts", () => {
    const { grab, status } = game(true);
    pointer(grab, "pointerdown", 114, 150);
    pointer(grab, "pointermove", 330, 150);
    for (let i = 0; i < 60 && status.textContent === "no connection"; i++) wait(16);
    expect(status).toHaveTextContent("wrong way up");
    wait(950);
    expect(status).toHaveTextContent("no connection");
  });

  it("never commits once removed before the delay is over", () => {
    const { ctx, view, grab } = game(false);
    pointer(grab, "pointerdown", 326, 150);
    pointer(grab, "pointermove", 100, 150);
    wait(300);
    view.unmount();
    wait(1000);
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
