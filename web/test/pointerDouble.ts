// Pointer capture for jsdom, which has none: an element that records its
// captures, and pointer events fired at it in client coordinates.
import { fireEvent } from "@testing-library/react";

export interface CaptureRecord {
  held: Set<number>;
  taken: number[];
  released: number[];
}

// Gives the element pointer capture and the given rendered box.
export function capturingElement<T extends HTMLElement>(
  element: T,
  box: { left: number; top: number; width: number; height: number } = { left: 0, top: 0, width: 100, height: 100 },
): CaptureRecord {
  const record: CaptureRecord = { held: new Set(), taken: [], released: [] };
  Object.assign(element, {
    setPointerCapture: (id: number) => {
      record.held.add(id);
      record.taken.push(id);
    },
    hasPointerCapture: (id: number) => record.held.has(id),
    releasePointerCapture: (id: number) => {
      record.held.delete(id);
      record.released.push(id);
    },
  });
  element.getBoundingClientRect = () =>
    ({ ...box, x: box.left, y: box.top, right: box.left + box.width, bottom: box.top + box.height }) as DOMRect;
  return record;
}

type PointerType = "pointerDown" | "pointerMove" | "pointerUp" | "pointerCancel" | "lostPointerCapture";

export function firePointer(element: Element, type: PointerType, x = 0, y = 0, pointerId = 1): void {
  fireEvent[type](element, { pointerId, clientX: x, clientY: y, bubbles: true });
}
