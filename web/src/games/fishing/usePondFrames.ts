// The frame loop of the pond, from the first frame with a measured stage: the
// pond steps, its events go to `onEvent`, and the drawing follows.
import { useEffect, useMemo, useRef, useState } from "react";
import { startFrameLoop } from "../kit/frameLoop";
import type { KelpStrand } from "./fishingDraw";
import type { Pond, PondEvent } from "./pond";
import { drawPond, PondElements } from "./pondDrawing";
import { swayingKelp } from "./swayingKelp";

export function usePondFrames(
  pond: Pond,
  measured: boolean,
  strands: readonly KelpStrand[],
  onEvent: (event: PondEvent) => void,
) {
  const [drawn] = useState(() => new PondElements());
  const kelp = useMemo(() => strands.map(swayingKelp), [strands]);
  const latest = useRef(onEvent);
  latest.current = onEvent;
  useEffect(() => {
    if (!measured) return;
    return startFrameLoop(({ now, dt }) => {
      for (const event of pond.frame(now, dt)) latest.current(event);
      drawPond(drawn, pond, kelp, now);
    });
  }, [measured, pond, kelp, drawn]);
  return drawn;
}
