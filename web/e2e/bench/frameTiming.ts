// Per-frame timing of a page's animation-frame callbacks, beside an empty
// loop timed the same way, and the page's whole script time from Chromium's
// own counters.
import type { OpenedPage } from "../harness";

// An init script that times every animation-frame callback. Each sample
// notes the state of the game: the `attribute` of the first `selector`
// match, "shown" when no attribute is named, "" while nothing matches.
// Callbacks of the empty loop are marked.
export function frameTimingScript(selector: string, attribute?: string): string {
  return `(() => {
  const request = window.requestAnimationFrame.bind(window);
  const samples = (window.__frames = []);
  const phase = () => {
    const element = document.querySelector(${JSON.stringify(selector)});
    if (!element) return "";
    return ${attribute ? `element.getAttribute(${JSON.stringify(attribute)}) ?? ""` : `"shown"`};
  };
  window.requestAnimationFrame = (callback) =>
    request((now) => {
      const start = performance.now();
      try {
        callback(now);
      } finally {
        samples.push({ now, ms: performance.now() - start, empty: callback.__empty === true, phase: phase() });
      }
    });
  const empty = () => window.requestAnimationFrame(empty);
  empty.__empty = true;
  window.requestAnimationFrame(empty);
})();`;
}

export interface FrameSample {
  now: number;
  ms: number;
  empty: boolean;
  phase: string;
}

export function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}

export const figures = (values: number[]) =>
  `p50 ${quantile(values, 0.5).toFixed(3)} ms, p95 ${quantile(values, 0.95).toFixed(3)} ms, max ${Math.max(...values).toFixed(3)} ms (${values.length} frames)`;

// The samples taken since `start` (page clock).
export async function framesSince(opened: OpenedPage, start: number): Promise<FrameSample[]> {
  const samples = await opened.page.evaluate(() => (window as unknown as { __frames: FrameSample[] }).__frames);
  return samples.filter((s) => s.now >= start);
}

// Reads the page's total script time in seconds, for a mean that does not
// depend on the page clock's coarse resolution.
export async function scriptSeconds(opened: OpenedPage): Promise<() => Promise<number>> {
  const cdp = await opened.context.newCDPSession(opened.page);
  await cdp.send("Performance.enable");
  return async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration")!.value;
}

// The three lines every frame benchmark prints.
export function printFrames(label: string, game: number[], samples: FrameSample[], scriptMs: number): void {
  const empty = samples.filter((s) => s.empty).map((s) => s.ms);
  const clockStep = Math.min(...samples.map((s) => s.ms).filter((ms) => ms > 0));
  console.log(`${label}: ${figures(game)}`);
  console.log(`empty animation-frame loop: ${figures(empty)}`);
  console.log(
    `all script of the page, mean per frame: ${(scriptMs / empty.length).toFixed(3)} ms` +
      ` (both loops, input handling and React renders); smallest page-clock step seen ${clockStep.toFixed(3)} ms`,
  );
}
