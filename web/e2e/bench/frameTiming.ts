// Per-frame timing of a page's animation-frame callbacks, beside an empty
// loop timed the same way; the whole of each frame's script (its listeners,
// timers, message handlers and observers too); and the page's whole script
// time from Chromium's own counters.
import type { OpenedPage } from "../harness";
import { FrameTally, type WholeFrame } from "./frameTally";

export type { WholeFrame };

// Page code run by the init script: hands `tally` every callback of the
// page's script but the animation frames, which the script times itself.
export const wrapCallbacks = `
  const wrappers = new WeakMap();
  const originals = new WeakMap();
  // One wrapper per function, so that removing a listener finds the one added.
  const counted = (fn) => {
    if (typeof fn !== "function" && typeof fn?.handleEvent !== "function") return fn;
    let wrapper = wrappers.get(fn);
    if (!wrapper) {
      wrapper = function (...args) {
        const call = () => (typeof fn === "function" ? fn.apply(this, args) : fn.handleEvent(...args));
        return tally.run("event " + args[0]?.type, call);
      };
      wrappers.set(fn, wrapper);
      originals.set(wrapper, fn);
    }
    return wrapper;
  };
  const events = EventTarget.prototype;
  const add = events.addEventListener;
  const remove = events.removeEventListener;
  events.addEventListener = function (type, listener, options) {
    return add.call(this, type, counted(listener), options);
  };
  events.removeEventListener = function (type, listener, options) {
    return remove.call(this, type, (listener && wrappers.get(listener)) ?? listener, options);
  };
  const owners = [window, Window.prototype, Document.prototype, HTMLElement.prototype, SVGElement.prototype,
    MessagePort.prototype, globalThis.Worker?.prototype, globalThis.XMLHttpRequestEventTarget?.prototype,
    globalThis.WebSocket?.prototype, globalThis.MediaQueryList?.prototype, globalThis.BaseAudioContext?.prototype,
    globalThis.AudioScheduledSourceNode?.prototype];
  for (const owner of owners) {
    if (!owner) continue;
    for (const key of Object.getOwnPropertyNames(owner)) {
      const handler = key.startsWith("on") && Object.getOwnPropertyDescriptor(owner, key);
      if (!handler?.set || !handler.configurable) continue;
      Object.defineProperty(owner, key, {
        configurable: true,
        enumerable: handler.enumerable,
        get() {
          const value = handler.get.call(this);
          return originals.get(value) ?? value;
        },
        set(value) {
          handler.set.call(this, counted(value));
        },
      });
    }
  }
  const timers = [["setTimeout", "timeout"], ["setInterval", "interval"], ["requestIdleCallback", "idle"]];
  for (const [key, label] of timers) {
    const schedule = window[key];
    if (!schedule) continue;
    window[key] = function (callback, ...rest) {
      const run = typeof callback === "function" ? (...args) => tally.run(label, () => callback(...args)) : callback;
      return schedule.call(window, run, ...rest);
    };
  }
  for (const key of ["MutationObserver", "ResizeObserver", "IntersectionObserver", "PerformanceObserver"]) {
    const Observer = window[key];
    if (!Observer) continue;
    const label = "observer " + key;
    window[key] = class extends Observer {
      constructor(callback, ...rest) {
        super((...args) => tally.run(label, () => callback(...args)), ...rest);
      }
    };
  }
`;

// An init script that times every animation-frame callback. Each sample
// notes the state of the game: the `attribute` of the first `selector`
// match, "shown" when no attribute is named, "" while nothing matches.
// Callbacks of the empty loop are marked.
//
// Every callback the page's script hands the engine is wrapped, so that the
// whole script of each frame is summed (`FrameTally`): listeners added with
// addEventListener or set as on... handlers (a MessagePort's onmessage is how
// React schedules its work), timers, idle callbacks, observers and animation
// frames. Promise reactions to the engine's own work (a fetch answering) run
// outside any callback and are not counted.
//
// Where the page clock is coarse (WebKit gives a page that is not
// cross-origin isolated whole milliseconds), a callback is timed between
// clock ticks: it starts right after a tick, and after it a spin loop counts
// the iterations left until the next tick, which at the spin's rate
// (calibrated at start) is the part of the tick not yet used. Both loops are
// timed the same way, so the empty loop's figures hold what the timing itself
// costs.
export function frameTimingScript(selector: string, attribute?: string): string {
  return `(() => {
  const request = window.requestAnimationFrame.bind(window);
  const clock = performance.now.bind(performance);
  const samples = (window.__frames = []);
  const defer = queueMicrotask.bind(window);
  const tally = (window.__wholeFrames = new (${FrameTally.toString()})(clock, defer));
  ${wrapCallbacks}
  const phase = () => {
    const element = document.querySelector(${JSON.stringify(selector)});
    if (!element) return "";
    return ${attribute ? `element.getAttribute(${JSON.stringify(attribute)}) ?? ""` : `"shown"`};
  };
  // Spins until the clock moves on from \`from\`; returns the iterations.
  const spin = (from) => {
    let n = 0;
    while (clock() === from) n++;
    return n;
  };
  let tick = Infinity;
  for (let i = 0, t = clock(); i < 20; i++) {
    spin(t);
    const next = clock();
    tick = Math.min(tick, next - t);
    t = next;
  }
  // The spin's rate once the engine has compiled it (a hundred ticks of
  // warming up), the median of the last whole ticks counted; one more is
  // counted after every tenth sample, so the rate follows the machine.
  let spinsPerMs = 0;
  const whole = [];
  const countTick = () => {
    spin(clock());
    whole.push(spin(clock()));
    if (whole.length > 15) whole.shift();
    spinsPerMs = [...whole].sort((a, b) => a - b)[whole.length >> 1] / tick;
  };
  if (tick >= 0.5) {
    for (let i = 0, t = clock(); i < 100; i++) t = (spin(t), clock());
    for (let i = 0; i < 15; i++) countTick();
  }
  const frameClock = (window.__frameClock = { tick, spinsPerMs });
  let timedCount = 0;
  const timed = (callback) => {
    if (!spinsPerMs) {
      const start = clock();
      callback();
      return clock() - start;
    }
    spin(clock());
    const start = clock();
    callback();
    const end = clock();
    const ms = Math.max(0, end + tick - spin(end) / spinsPerMs - start);
    if (++timedCount % 10 === 0) countTick();
    frameClock.spinsPerMs = spinsPerMs;
    return ms;
  };
  window.requestAnimationFrame = (callback) =>
    request((now) => {
      const empty = callback.__empty === true;
      let ms = 0;
      try {
        tally.run(empty ? "empty" : "frame", () => (ms = timed(() => callback(now))), now);
      } finally {
        tally.aside(() => samples.push({ now, ms, empty, phase: phase() }));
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

export const mean = (values: number[]) => values.reduce((sum, v) => sum + v, 0) / values.length;

export const figures = (values: number[]) =>
  `p50 ${quantile(values, 0.5).toFixed(3)} ms, p95 ${quantile(values, 0.95).toFixed(3)} ms, ` +
  `mean ${mean(values).toFixed(3)} ms, max ${Math.max(...values).toFixed(3)} ms (${values.length} frames)`;

export interface FrameClock {
  // The smallest step of the page's clock, ms.
  tick: number;
  // The spin rate callbacks were timed with between ticks; 0: not needed.
  spinsPerMs: number;
}

export function frameClock(opened: OpenedPage): Promise<FrameClock> {
  return opened.page.evaluate(() => (window as unknown as { __frameClock: FrameClock }).__frameClock);
}

// The samples taken since `start` (page clock).
export async function framesSince(opened: OpenedPage, start: number): Promise<FrameSample[]> {
  const samples = await opened.page.evaluate(() => (window as unknown as { __frames: FrameSample[] }).__frames);
  return samples.filter((s) => s.now >= start);
}

// The frames closed since `start` (page clock), each with all its script.
export async function wholeFramesSince(opened: OpenedPage, start: number): Promise<WholeFrame[]> {
  const frames = await opened.page.evaluate(
    () => (window as unknown as { __wholeFrames: { frames: WholeFrame[] } }).__wholeFrames.frames,
  );
  return frames.filter((f) => f.now >= start);
}

// The phase each frame's animation-frame callbacks saw, by timestamp.
export function phaseOf(samples: FrameSample[]): (frame: WholeFrame) => string {
  const phases = new Map(samples.map((s) => [s.now, s.phase]));
  return (frame) => phases.get(frame.now) ?? "";
}

// Prints all script per frame of `game` beside that of `rest` (the page
// standing still with only the empty loop running), and what the game's
// frames spent it on: the mean per frame, and the mean of its slowest
// twentieth.
export function printWholeFrames(label: string, game: WholeFrame[], rest: WholeFrame[], clock: FrameClock): void {
  if (clock.spinsPerMs > 0) {
    console.log("whole frames not timed: the page clock is too coarse (serve the page cross-origin isolated)");
    return;
  }
  console.log(`${label}, all script of each frame: ${figures(game.map((f) => f.ms))}`);
  console.log(`the page at rest, empty loop only, all script of each frame: ${figures(rest.map((f) => f.ms))}`);
  const slowest = [...game].sort((a, b) => a.ms - b.ms).slice(Math.floor(game.length * 0.95));
  for (const [which, frames] of [
    ["mean per frame", game],
    ["mean of the slowest 5%", slowest],
  ] as const) {
    const parts = new Map<string, number>();
    for (const frame of frames) {
      for (const [part, ms] of Object.entries(frame.parts)) parts.set(part, (parts.get(part) ?? 0) + ms);
    }
    const listed = [...parts]
      .sort((a, b) => b[1] - a[1])
      .map(([part, ms]) => `${part} ${(ms / frames.length).toFixed(3)}`);
    console.log(`  ${which}, ms: ${listed.join(", ")}`);
  }
}

// Reads the page's total script time in seconds, for a mean that does not
// depend on the page clock's coarse resolution.
export async function scriptSeconds(opened: OpenedPage): Promise<() => Promise<number>> {
  const cdp = await opened.context.newCDPSession(opened.page);
  await cdp.send("Performance.enable");
  return async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration")!.value;
}

// The lines every frame benchmark prints; the page's whole script time only
// where the engine counts it (`scriptMs` null: not counted).
export function printFrames(
  label: string,
  game: number[],
  samples: FrameSample[],
  scriptMs: number | null,
  clock?: FrameClock,
): void {
  const empty = samples.filter((s) => s.empty).map((s) => s.ms);
  console.log(`${label}: ${figures(game)}`);
  console.log(`empty animation-frame loop: ${figures(empty)}`);
  const ratio = (a: number, b: number) => (b > 0 ? `${(a / b).toFixed(1)}x` : "-");
  console.log(
    `ratio to the empty loop: p50 ${ratio(quantile(game, 0.5), quantile(empty, 0.5))}, ` +
      `p95 ${ratio(quantile(game, 0.95), quantile(empty, 0.95))}, mean ${ratio(mean(game), mean(empty))}`,
  );
  if (scriptMs !== null) {
    console.log(
      `all script of the page, mean per frame: ${(scriptMs / empty.length).toFixed(3)} ms` +
        ` (both loops, input handling and React renders)`,
    );
  }
  const tick = clock?.tick ?? Math.min(...samples.map((s) => s.ms).filter((ms) => ms > 0));
  console.log(
    `page clock step ${tick.toFixed(3)} ms` +
      (clock?.spinsPerMs ? `; timed between ticks at ${Math.round(clock.spinsPerMs)} spins per ms` : ""),
  );
}
