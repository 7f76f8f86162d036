// One animation-frame loop per game view, with the capped time step.
const maxFrameDt = 0.05;

export interface FrameInfo {
  now: number;
  // Seconds since the previous frame, at most 0.05 (0 on the first frame).
  dt: number;
}

// Starts a frame loop at once; the returned function stops it.
export function startFrameLoop(onFrame: (frame: FrameInfo) => void): () => void {
  let last: number | undefined;
  let stopped = false;
  let handle = requestAnimationFrame(function tick(now) {
    const dt = last === undefined ? 0 : Math.min((now - last) / 1000, maxFrameDt);
    last = now;
    onFrame({ now, dt });
    // The frame may have stopped the loop itself.
    if (!stopped) handle = requestAnimationFrame(tick);
  });
  return () => {
    stopped = true;
    cancelAnimationFrame(handle);
  };
}
