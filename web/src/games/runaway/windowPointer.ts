// Follows the pointer over the whole window, in an element's coordinates.
export type PointerMoveHandler = (x: number, y: number, timeMs: number) => void;

export function followWindowPointer(element: Element, onMove: PointerMoveHandler): () => void {
  const listener = (event: PointerEvent) => {
    const rect = element.getBoundingClientRect();
    onMove(event.clientX - rect.left, event.clientY - rect.top, event.timeStamp);
  };
  window.addEventListener("pointermove", listener, { passive: true });
  return () => window.removeEventListener("pointermove", listener);
}
