// One pointer gesture that starts on an element, with positions in another
// element's coordinates. The pointer is captured on press, and its moves and
// release are followed on the window, so the gesture goes on where the
// capture does not hold (in WebKitGTK a drag that leaves an SVG shape loses
// its pointer otherwise). A release, a cancel or the handler itself ends the
// gesture and lets the capture go.
import type { Point } from "../kit/rope";

export interface DragHandlers {
  // true: the gesture is taken and the pointer captured.
  down: (point: Point) => boolean;
  // true: the gesture is over and the pointer is let go.
  move: (point: Point) => boolean;
  end: (point: Point) => void;
}

export function followDrag(target: Element, frame: Element, handlers: DragHandlers): () => void {
  let active: number | undefined;
  const toFrame = (event: PointerEvent): Point => {
    const rect = frame.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  const letGo = (pointerId: number) => {
    active = undefined;
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onEnd);
    window.removeEventListener("pointercancel", onEnd);
    try {
      if (target.hasPointerCapture?.(pointerId)) target.releasePointerCapture(pointerId);
    } catch {
      // The pointer is already gone.
    }
  };
  const onMove = (event: PointerEvent) => {
    if (event.pointerId !== active) return;
    if (handlers.move(toFrame(event))) letGo(event.pointerId);
  };
  const onEnd = (event: PointerEvent) => {
    if (event.pointerId !== active) return;
    letGo(event.pointerId);
    handlers.end(toFrame(event));
  };
  const onDown = (event: PointerEvent) => {
    if (active !== undefined || !handlers.down(toFrame(event))) return;
    active = event.pointerId;
    try {
      target.setPointerCapture?.(event.pointerId);
    } catch {
      // The window listeners below carry the gesture.
    }
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onEnd);
    window.addEventListener("pointercancel", onEnd);
  };
  target.addEventListener("pointerdown", onDown as EventListener);
  return () => {
    target.removeEventListener("pointerdown", onDown as EventListener);
    if (active !== undefined) letGo(active);
  };
}
