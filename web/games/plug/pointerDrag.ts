// One pointer gesture on an element, with positions in another element's
// coordinates: the pointer is captured on press, and a release, a cancel or
// the handler itself ends the gesture and lets the capture go.
export interface Point {
  x: number;
  y: number;
}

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
    try {
      if (target.hasPointerCapture?.(pointerId)) target.releasePointerCapture(pointerId);
    } catch {
      // The pointer is already gone.
    }
  };
  const onDown = (event: PointerEvent) => {
    if (active !== undefined || !handlers.down(toFrame(event))) return;
    active = event.pointerId;
    try {
      target.setPointerCapture?.(event.pointerId);
    } catch {
      // Without capture the gesture still follows the element's own events.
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
  const listeners = [
    ["pointerdown", onDown],
    ["pointermove", onMove],
    ["pointerup", onEnd],
    ["pointercancel", onEnd],
  ] as const;
  for (const [name, listener] of listeners) target.addEventListener(name, listener as EventListener);
  return () => {
    for (const [name, listener] of listeners) {
      target.removeEventListener(name, listener as EventListener);
    }
    if (active !== undefined) letGo(active);
  };
}
