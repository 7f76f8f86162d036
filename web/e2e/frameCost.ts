// Script time per animation frame in a page: every requestAnimationFrame
// callback is timed, and the callbacks of one frame (one timestamp) are added
// up. Install with `page.addInitScript({ content: timeFrames })` before the
// page loads; `startCounting`, then `framesCounted` returns one figure per
// frame in ms, for the frames in which `movingSelector` (when given) changed
// its transform, that is the frames that moved something.
import type { Page } from "playwright-core";

export const timeFrames = `(() => {
  const w = window;
  w.__frames = { on: false, selector: null, costs: new Map(), moved: new Set() };
  const request = w.requestAnimationFrame.bind(w);
  const look = () => {
    const s = w.__frames.selector;
    const e = s && document.querySelector(s);
    return e ? e.style.transform : null;
  };
  w.requestAnimationFrame = (callback) =>
    request((time) => {
      const frames = w.__frames;
      if (!frames.on) return callback(time);
      const before = look();
      const start = performance.now();
      try {
        callback(time);
      } finally {
        frames.costs.set(time, (frames.costs.get(time) ?? 0) + performance.now() - start);
        if (before !== null && look() !== before) frames.moved.add(time);
      }
    });
})();`;

type Counter = { on: boolean; selector: string | null; costs: Map<number, number>; moved: Set<number> };

export function startCounting(page: Page, movingSelector?: string): Promise<void> {
  return page.evaluate((selector) => {
    const frames = (window as unknown as { __frames: Counter }).__frames;
    frames.on = true;
    frames.selector = selector ?? null;
    frames.costs.clear();
    frames.moved.clear();
  }, movingSelector);
}

export function framesCounted(page: Page): Promise<number[]> {
  return page.evaluate(() => {
    const frames = (window as unknown as { __frames: Counter }).__frames;
    frames.on = false;
    return [...frames.costs]
      .filter(([time]) => frames.selector === null || frames.moved.has(time))
      .map(([, cost]) => cost);
  });
}

// Runs an animation-frame loop that does nothing, for `count` frames.
export function emptyLoop(page: Page, count: number): Promise<void> {
  return page.evaluate(
    (n) =>
      new Promise<void>((done) => {
        let left = n;
        const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
        requestAnimationFrame(tick);
      }),
    count,
  );
}

export function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  if (sorted.length === 0) return Number.NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

export function describeFrames(label: string, costs: number[]): string {
  const ms = (v: number) => v.toFixed(3).padStart(7);
  return `${label.padEnd(28)} frames ${String(costs.length).padStart(5)}  p50 ${ms(percentile(costs, 50))} ms  p95 ${ms(percentile(costs, 95))} ms  max ${ms(Math.max(...costs))} ms`;
}
