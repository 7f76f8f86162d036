import { cleanup } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { capturingElement, firePointer } from "../../../test/pointerDouble";
import { followPointer, type PointerGesture } from "./pointer";

afterEach(cleanup);

// An element at (40, 20), drawn 200 x 100 px, and what the gesture saw.
function follow(space?: { width: number; height: number }, start: PointerGesture["start"] = () => {}) {
  const element = document.createElement("div");
  document.body.append(element);
  const capture = capturingElement(element, { left: 40, top: 20, width: 200, height: 100 });
  const seen: string[] = [];
  const stop = followPointer(
    element,
    {
      start: (p, e) => {
        seen.push(`start ${p.x},${p.y}`);
        return start(p, e);
      },
      move: (p) => void seen.push(`move ${p.x},${p.y}`),
      end: (e) => void seen.push(`end ${e.type}`),
    },
    space,
  );
  return { element, capture, seen, stop };
}

describe("followPointer", () => {
  it("captures on press, follows in the element's coordinates and releases on pointer-up", () => {
    const { element, capture, seen } = follow();
    expect(element.style.touchAction).toBe("none");
    firePointer(element, "pointerMove", 50, 30);
    firePointer(element, "pointerDown", 50, 30, 7);
    expect([...capture.held]).toEqual([7]);
    firePointer(element, "pointerMove", 300, 140, 7);
    firePointer(element, "pointerUp", 300, 140, 7);
    firePointer(element, "pointerMove", 60, 40, 7);
    expect(seen).toEqual(["start 10,10", "move 260,120", "end pointerup"]);
    expect(capture.released).toEqual([7]);
  });

  it("scales points to a given coordinate space", () => {
    const { element, seen } = follow({ width: 100, height: 50 });
    firePointer(element, "pointerDown", 140, 120);
    expect(seen).toEqual(["start 50,50"]);
  });

  it.each([["pointerCancel"], ["lostPointerCapture"]] as const)(
    "ends the gesture once on %s (a release outside the window)",
    (type) => {
      const { element, seen } = follow();
      firePointer(element, "pointerDown", 50, 30);
      firePointer(element, type);
      firePointer(element, "pointerUp");
      firePointer(element, "lostPointerCapture");
      firePointer(element, "pointerMove", 60, 30);
      expect(seen).toEqual(["start 10,10", `end ${type.toLowerCase()}`]);
    },
  );

  it("follows one pointer at a time and ignores a refused press", () => {
    let accept = false;
    const { element, capture, seen } = follow(undefined, () => accept);
    firePointer(element, "pointerDown", 50, 30, 1);
    firePointer(element, "pointerMove", 60, 30, 1);
    expect(capture.taken).toEqual([]);
    accept = true;
    firePointer(element, "pointerDown", 50, 30, 1);
    firePointer(element, "pointerDown", 70, 30, 2);
    firePointer(element, "pointerMove", 80, 30, 2);
    firePointer(element, "pointerUp", 80, 30, 2);
    firePointer(element, "pointerUp", 50, 30, 1);
    expect(seen).toEqual(["start 10,10", "start 10,10", "end pointerup"]);
    expect(capture.taken).toEqual([1]);
  });

  it("removes its listeners and releases a held capture when stopped", () => {
    const { element, capture, seen, stop } = follow();
    firePointer(element, "pointerDown", 50, 30, 3);
    stop();
    expect(capture.released).toEqual([3]);
    expect(element.style.touchAction).toBe("");
    firePointer(element, "pointerMove", 60, 30, 3);
    firePointer(element, "pointerUp", 60, 30, 3);
    firePointer(element, "pointerDown", 60, 30, 4);
    expect(seen).toEqual(["start 10,10"]);
  });
});
