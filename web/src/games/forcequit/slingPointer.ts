// The pointer on the field while aiming: a press takes the pouch, moves pull
// it and the release (or a cancel) lets it go.
import type { PointerEvent, RefObject } from "react";
import type { ForceQuitPlay } from "./play";
import type { TowerRound } from "./round";
import type { Vec } from "./sling";

type FieldPointer = PointerEvent<HTMLElement>;

export interface SlingPointer {
  onPointerDown: (event: FieldPointer) => void;
  onPointerMove: (event: FieldPointer) => void;
  onPointerUp: (event: FieldPointer) => void;
  onPointerCancel: (event: FieldPointer) => void;
}

export function slingPointer(
  play: ForceQuitPlay,
  round: RefObject<TowerRound | null>,
  field: RefObject<HTMLElement | null>,
): SlingPointer {
  const toField = (event: FieldPointer): Vec => {
    const rect = field.current!.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  const end = (event: FieldPointer) => {
    if (!round.current?.pulling) return;
    round.current.release();
    delete event.currentTarget.dataset.pulling;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
  };
  return {
    onPointerDown: (event) => {
      if (!round.current || play.state.phase !== "aiming") return;
      if (!round.current.press(toField(event))) return;
      try {
        event.currentTarget.setPointerCapture(event.pointerId);
      } catch {
        // A synthetic pointer cannot be captured; the field still follows it.
      }
      event.currentTarget.dataset.pulling = "true";
    },
    onPointerMove: (event) => round.current?.move(toField(event)),
    onPointerUp: end,
    onPointerCancel: end,
  };
}
