// A press-and-hold gesture on one element: pointer-down captures the pointer
// and starts the hold, pointer-up or pointer-cancel ends it and releases a
// capture still held. Returns the function that removes the listeners.
export interface PointerHold {
  // Return false to leave the press alone (no capture, no hold).
  start: (event: PointerEvent) => boolean;
  end: () => void;
}

export function holdPointer(element: HTMLElement, hold: PointerHold): () => void {
  let held: number | null = null;
  const onDown = (event: PointerEvent) => {
    if (held !== null || !hold.start(event)) return;
    held = event.pointerId;
    try {
      element.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured; the hold still counts.
    }
  };
  const onUp = (event: PointerEvent) => {
    if (held === null || event.pointerId !== held) return;
    held = null;
    try {
      if (element.hasPointerCapture?.(event.pointerId)) element.releasePointerCapture(event.pointerId);
    } catch {
      // Already released.
    }
    hold.end();
  };
  element.addEventListener("pointerdown", onDown);
  element.addEventListener("pointerup", onUp);
  element.addEventListener("pointercancel", onUp);
  return () => {
    element.removeEventListener("pointerdown", onDown);
    element.removeEventListener("pointerup", onUp);
    element.removeEventListener("pointercancel", onUp);
  };
}
