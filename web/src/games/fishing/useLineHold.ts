// Holding the line: a press on the pond (pointer, with capture) or Space,
// taken only while fishing, so that a space can be typed on the card.
import { type RefObject, useEffect } from "react";
import { holdPointer } from "./pointerHold";
import type { Pond } from "./pond";

const isSpace = (event: KeyboardEvent) => event.code === "Space" || event.key === " ";

// Listens on `root` and `keys` (the window); returns what removes the listeners.
export function holdTheLine(
  root: HTMLElement,
  pond: Pond,
  keys: Pick<Window, "addEventListener" | "removeEventListener"> = window,
  now: () => number = () => performance.now(),
): () => void {
  const release = holdPointer(root, {
    start: () => {
      if (pond.phase !== "fishing") return false;
      pond.press(now());
      return true;
    },
    end: () => pond.release(),
  });
  const onKeyDown = (event: KeyboardEvent) => {
    if (!isSpace(event) || pond.phase !== "fishing") return;
    event.preventDefault();
    if (!event.repeat) pond.press(now());
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (!isSpace(event)) return;
    if (pond.phase === "fishing") event.preventDefault();
    pond.release();
  };
  keys.addEventListener("keydown", onKeyDown);
  keys.addEventListener("keyup", onKeyUp);
  return () => {
    release();
    keys.removeEventListener("keydown", onKeyDown);
    keys.removeEventListener("keyup", onKeyUp);
  };
}

export function useLineHold(rootRef: RefObject<HTMLElement | null>, pond: Pond): void {
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    return holdTheLine(root, pond);
  }, [rootRef, pond]);
}
