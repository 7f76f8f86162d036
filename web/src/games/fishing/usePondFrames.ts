// The frame loop of the pond, from the first frame with a measured stage: the
// pond steps, its events go to `onEvent`, and the drawing follows.
import { useEffect, useRef } from "react";
import { startFrameLoop } from "../kit/frameLoop";
import type { KelpStrand } from "./fishingDraw";
import type { Pond, PondEvent } from "./pond";
import { drawPond, emptyPondElements, type PondElements } from "./pondDrawing";

export function usePondFrames(
  pond: Pond,
  measured: boolean,
  strands: readonly KelpStrand[],
  onEvent: (event: PondEvent) => void,
) {
  const drawn = useRef<PondElements>(emptyPondElements());
  const latest = useRef(onEvent);
  latest.current = onEvent;
  useEffect(() => {
    if (!measured) return;
    const els = drawn.current;
    return startFrameLoop(({ now, dt }) => {
      for (const event of pond.frame(now, dt)) latest.current(event);
      drawPond(els, pond, strands, now);
    });
  }, [measured, pond, strands]);
  return drawn;
}
