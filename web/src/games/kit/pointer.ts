// Pointer gestures of a game element, written once for every game:
//
//   const stop = followPointer(element, {
//     start(point, event) { ... },  // press; return false to ignore it
//     move(point, event) { ... },   // each move while pressed
//     end(event) { ... },           // release, cancel, or capture lost
//   }, { width: 348, height: 156 });
//   stop();  // on removal: listeners gone, a capture still held released
//
// The press captures the pointer, so moves and the release arrive even
// outside the element; a release the page never sees (outside the window,
// the capture taken away) still ends the gesture through pointercancel or
// lostpointercapture. Points are in the element's coordinates: CSS px from
// its top left corner, or scaled to `space` when given (a canvas's own
// size). One pointer at a time: other pointers are ignored until it ends.
// The element gets touch-action none, so touch drags it instead of
// scrolling the page.
import type { Point } from "./rope";

export interface PointerGesture {
  start: (point: Point, event: PointerEvent) => boolean | void;
  move?: (point: Point, event: PointerEvent) => void;
  end?: (event: PointerEvent) => void;
}

export function followPointer(
  element: HTMLElement,
  gesture: PointerGesture,
  space?: { width: number; height: number },
): () => void {
  let active: number | undefined;

  const toElement = (event: PointerEvent): Point => {
    const rect = element.getBoundingClientRect();
    const sx = space && rect.width > 0 ? space.width / rect.width : 1;
    const sy = space && rect.height > 0 ? space.height / rect.height : 1;
    return { x: (event.clientX - rect.left) * sx, y: (event.clientY - rect.top) * sy };
  };

  const release = (id: number) => {
    try {
      if (element.hasPointerCapture?.(id)) element.releasePointerCapture(id);
    } catch {
      // The pointer is already gone.
    }
  };

  const onDown = (event: PointerEvent) => {
    if (active !== undefined) return;
    if (gesture.start(toElement(event), event) === false) return;
    active = event.pointerId;
    try {
      element.setPointerCapture?.(event.pointerId);
    } catch {
      // Not capturable (a pointer already lifted): follow it while it is over us.
    }
  };

  const onMove = (event: PointerEvent) => {
    if (event.pointerId !== active) return;
    gesture.move?.(toElement(event), event);
  };

  const onEnd = (event: PointerEvent) => {
    if (event.pointerId !== active) return;
    active = undefined;
    release(event.pointerId);
    gesture.end?.(event);
  };

  const ends = ["pointerup", "pointercancel", "lostpointercapture"] as const;
  const previousTouchAction = element.style.touchAction;
  element.style.touchAction = "none";
  element.addEventListener("pointerdown", onDown);
  element.addEventListener("pointermove", onMove);
  for (const type of ends) element.addEventListener(type, onEnd);

  return () => {
    element.removeEventListener("pointerdown", onDown);
    element.removeEventListener("pointermove", onMove);
    for (const type of ends) element.removeEventListener(type, onEnd);
    element.style.touchAction = previousTouchAction;
    if (active !== undefined) release(active);
    active = undefined;
  };
}
