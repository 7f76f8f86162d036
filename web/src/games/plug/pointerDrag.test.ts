import { afterEach, describe, expect, it, vi } from "vitest";
import { followDrag } from "./pointerDrag";

const send = (target: EventTarget, type: string, x: number, pointerId = 1) =>
  target.dispatchEvent(new PointerEvent(type, { clientX: x, clientY: 5, pointerId, bubbles: true }));

function setUp(take = true, finishAt = -Infinity) {
  const frame = document.createElement("div");
  const grip = document.createElement("div");
  frame.append(grip);
  document.body.append(frame);
  // The frame's top left corner sits at (100, 0).
  frame.getBoundingClientRect = () => ({ left: 100, top: 0 }) as DOMRect;
  const seen: string[] = [];
  const stop = followDrag(grip, frame, {
    down: ({ x }) => (seen.push(`down ${x}`), take),
    move: ({ x }) => (seen.push(`move ${x}`), x <= finishAt),
    end: ({ x }) => void seen.push(`end ${x}`),
  });
  return { frame, grip, seen, stop };
}

afterEach(() => {
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("followDrag", () => {
  it("follows the pressed pointer over the whole window, in the frame's coordinates, until it is released", () => {
    const { grip, seen } = setUp();
    send(grip, "pointermove", 110);
    send(grip, "pointerdown", 120);
    // Off the element, as when a capture is refused, and another pointer.
    send(window, "pointermove", 90);
    send(window, "pointermove", 300, 2);
    send(window, "pointerup", 80);
    send(window, "pointermove", 70);
    expect(seen).toEqual(["down 20", "move -10", "end -20"]);
  });

  it.each([
    ["a cancel", "pointercancel"],
    ["a release", "pointerup"],
  ])("ends the gesture on %s", (_, type) => {
    const { grip, seen } = setUp();
    send(grip, "pointerdown", 150);
    send(grip, type, 160);
    send(grip, "pointermove", 170);
    expect(seen).toEqual(["down 50", "end 60"]);
  });

  it("follows nothing when the press is not taken", () => {
    const { grip, seen } = setUp(false);
    send(grip, "pointerdown", 150);
    send(window, "pointermove", 160);
    send(window, "pointerup", 160);
    expect(seen).toEqual(["down 50"]);
  });

  it("lets go when a move says the gesture is over", () => {
    const { grip, seen } = setUp(true, 0);
    send(grip, "pointerdown", 150);
    send(window, "pointermove", 140);
    send(window, "pointermove", 90);
    send(window, "pointermove", 80);
    send(window, "pointerup", 80);
    expect(seen).toEqual(["down 50", "move 40", "move -10"]);
  });

  it("captures the pointer on press and releases it at the end", () => {
    const { grip } = setUp();
    const captured = new Set<number>();
    grip.setPointerCapture = (id) => void captured.add(id);
    grip.hasPointerCapture = (id) => captured.has(id);
    grip.releasePointerCapture = (id) => void captured.delete(id);
    send(grip, "pointerdown", 150, 7);
    expect([...captured]).toEqual([7]);
    send(grip, "pointerup", 150, 7);
    expect([...captured]).toEqual([]);
  });

  it("stops following when removed mid-gesture", () => {
    const { grip, seen, stop } = setUp();
    send(grip, "pointerdown", 150);
    stop();
    send(window, "pointermove", 160);
    send(grip, "pointerdown", 150);
    expect(seen).toEqual(["down 50"]);
  });
});
