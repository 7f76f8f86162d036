// Per-frame script time in a page: every animation-frame callback is timed,
// and the callbacks of one frame (same timestamp) are summed. Install it
// before the code to be measured asks for its next frame.
import type { Page } from "playwright-core";

interface FrameTimer {
  frames: number[];
  recording: boolean;
}

export async function installFrameTimer(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __frameTimer?: FrameTimer };
    if (w.__frameTimer) return;
    const timer: FrameTimer = { frames: [], recording: false };
    w.__frameTimer = timer;
    const request = window.requestAnimationFrame.bind(window);
    let frameStamp = -1;
    window.requestAnimationFrame = (callback) =>
      request((stamp) => {
        const start = performance.now();
        try {
          callback(stamp);
        } finally {
          if (timer.recording) {
            const spent = performance.now() - start;
            if (stamp === frameStamp) timer.frames[timer.frames.length - 1] += spent;
            else timer.frames.push(spent);
            frameStamp = stamp;
          }
        }
      });
  });
}

export async function startRecording(page: Page): Promise<void> {
  await page.evaluate(() => {
    const timer = (window as unknown as { __frameTimer: FrameTimer }).__frameTimer;
    timer.frames = [];
    timer.recording = true;
  });
}

// The script milliseconds of each frame since startRecording.
export async function stopRecording(page: Page): Promise<number[]> {
  return page.evaluate(() => {
    const timer = (window as unknown as { __frameTimer: FrameTimer }).__frameTimer;
    timer.recording = false;
    return timer.frames;
  });
}

// The baseline: an animation-frame loop that does nothing, for `count` frames.
export async function emptyFrameLoop(page: Page, count: number): Promise<number[]> {
  await startRecording(page);
  await page.evaluate(
    (frames) =>
      new Promise<void>((done) => {
        let left = frames;
        const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
        requestAnimationFrame(tick);
      }),
    count,
  );
  return stopRecording(page);
}

export function percentile(values: number[], p: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}
