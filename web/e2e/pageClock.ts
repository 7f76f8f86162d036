// A clock for the page's animation frames that the test drives, in both
// engines: once held, performance.now() stands still and requestAnimationFrame
// callbacks run only when the test runs frames, 60 to the second of the
// page's time. A game whose rules run on frame time (a leak per second, a
// settle time) then sees the same time whatever the machine's load; the
// pointer and keyboard still arrive as real input between runs. Release hands
// the frames back to the browser, with the page's time going on from where
// the held clock left it. With { timeouts: true } the page's timeouts set
// while held run on the same clock: each fires in the frame step that reaches
// its due time (a zero delay still fires at once), so a test can show that
// something happens after so many milliseconds of the page's time, and not
// before, however slowly the machine runs.
//
//   const clock = await holdFrames(page);
//   await page.mouse.down();
//   await clock.run(300);      // 18 frames of 16.7 ms
//   await clock.release();
import type { Page } from "playwright-core";

export const frameMs = 1000 / 60;

// The page's own time now, held or not.
export const pageNow = (page: Page) => page.evaluate(() => performance.now());

interface HeldFrames {
  run(ms: number): Promise<void>;
  release(): void;
}

interface ClockWindow {
  __quibblepadClock?: HeldFrames;
  // The browser's own frames and time, for the harness's waits (webkit.ts),
  // which must go on while the page's clock is held.
  __quibblepadRealFrames?: { now(): number; request(callback: FrameRequestCallback): number };
  // The browser's own timeouts, for the same waits while the page's are paused.
  __quibblepadRealTimeout?: Window["setTimeout"];
}

// Runs in the page. It takes over inside a real frame, so that the frames the
// page had already asked for run at the time the held clock starts from.
function takeOverFrames([frameStep, holdTimeouts]: [number, boolean]): Promise<void> {
  const w = window as unknown as ClockWindow & Window;
  if (w.__quibblepadClock) return Promise.resolve();
  const realNow = performance.now.bind(performance);
  const realRequest = w.requestAnimationFrame.bind(w);
  const realCancel = w.cancelAnimationFrame.bind(w);
  const realSetTimeout = w.setTimeout.bind(w);
  const realClearTimeout = w.clearTimeout.bind(w);
  w.__quibblepadRealFrames = { now: realNow, request: realRequest };
  w.__quibblepadRealTimeout ??= realSetTimeout;
  return new Promise((installed) =>
    realRequest((frameTime) => {
      let now = frameTime;
      let held = true;
      let queued = new Map<number, FrameRequestCallback>();
      // Ids of frames asked for while held, and what they became on release.
      let nextId = 1_000_000_000;
      const handedOn = new Map<number, number>();
      let offset = 0;
      performance.now = () => (held ? now : realNow() + offset);
      w.requestAnimationFrame = (callback) => {
        if (!held) return realRequest((time) => callback(time + offset));
        const id = nextId++;
        queued.set(id, callback);
        return id;
      };
      w.cancelAnimationFrame = (id) => {
        if (queued.delete(id)) return;
        realCancel(handedOn.get(id) ?? id);
      };
      // Timeouts set while held, by id, with their due times on the held clock.
      const timers = new Map<number, { due: number; fire: () => void }>();
      const timersHandedOn = new Map<number, number>();
      const fireDue = () => {
        for (;;) {
          let next: [number, { due: number; fire: () => void }] | undefined;
          for (const entry of timers) if (entry[1].due <= now && (!next || entry[1].due < next[1].due)) next = entry;
          if (!next) return;
          timers.delete(next[0]);
          next[1].fire();
        }
      };
      if (holdTimeouts) {
        w.setTimeout = (handler: TimerHandler, delay = 0, ...args: unknown[]) => {
          const fire = () =>
            typeof handler === "function" ? (handler as (...a: unknown[]) => unknown)(...args) : undefined;
          const ms = Math.max(0, Number(delay) || 0);
          if (!held || ms === 0) return realSetTimeout(fire, ms);
          const id = nextId++;
          timers.set(id, { due: now + ms, fire });
          return id;
        };
        w.clearTimeout = (id?: number) => {
          if (id !== undefined && timers.delete(id)) return;
          realClearTimeout(id === undefined ? id : (timersHandedOn.get(id) ?? id));
        };
      }
      // Tasks between frames let what a frame scheduled (renders, effects) run
      // before the next frame or the test's next look: message tasks, two in a
      // row (WebKit may deliver the messages of several channels in one task in
      // any order, so the first may come before a render's), and again until
      // two go by without a change to the document (a render that an effect of
      // the last one asked for comes in a later task).
      const oneTask = () =>
        new Promise<void>((done) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => done();
          channel.port2.postMessage(null);
        });
      const nextTask = async () => {
        let changed = false;
        const changes = new MutationObserver(() => (changed = true));
        changes.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
        try {
          for (let round = 0; round < 10; round++) {
            await oneTask();
            await oneTask();
            if (!changed && changes.takeRecords().length === 0) return;
            changed = false;
          }
        } finally {
          changes.disconnect();
        }
      };
      w.__quibblepadClock = {
        async run(ms) {
          // Input the browser holds for its next frame arrives first.
          await new Promise((done) => realRequest(done));
          const frames = Math.round(ms / frameStep);
          for (let i = 0; i < frames && held; i++) {
            now += frameStep;
            fireDue();
            const due = queued;
            queued = new Map();
            for (const callback of due.values()) callback(now);
            await nextTask();
          }
        },
        release() {
          if (!held) return;
          held = false;
          offset = now - realNow();
          for (const [id, callback] of queued)
            handedOn.set(
              id,
              realRequest((time) => callback(time + offset)),
            );
          queued.clear();
          for (const [id, timer] of timers) timersHandedOn.set(id, realSetTimeout(timer.fire, timer.due - now));
          timers.clear();
        },
      };
      installed();
    }),
  );
}

export interface PageClock {
  // Runs the frames of `ms` of the page's time, one task apart.
  run(ms: number): Promise<void>;
  // Runs frames, `stepMs` at a time, until `check` holds; gives up (with an
  // error) after `limitMs` of the page's time. Returns the time it ran.
  runUntil(check: () => Promise<boolean>, limitMs: number, stepMs?: number): Promise<number>;
  release(): Promise<void>;
}

export async function holdFrames(page: Page, options: { timeouts?: boolean } = {}): Promise<PageClock> {
  await page.evaluate(takeOverFrames, [frameMs, options.timeouts ?? false] as [number, boolean]);
  const run = (ms: number) =>
    page.evaluate((time) => (window as unknown as ClockWindow).__quibblepadClock!.run(time), ms);
  return {
    run,
    async runUntil(check, limitMs, stepMs = 50) {
      let ran = 0;
      while (!(await check())) {
        if (ran >= limitMs) throw new Error(`not reached in ${limitMs} ms of the page's time`);
        await run(stepMs);
        ran += stepMs;
      }
      return ran;
    },
    release: () => page.evaluate(() => (window as unknown as ClockWindow).__quibblepadClock!.release()),
  };
}

// Runs in the page: from now on its timeouts can be paused, and they pause by
// themselves in the task in which `selector` first appears in the document.
// While paused none fires; on resume each fires after what was left of its
// delay. For a test that looks at something the page shows for a set time.
function pauseTimeoutsWhenShown(selector: string): void {
  const w = window as unknown as Window & ClockWindow & { __quibblepadTimeouts?: { resume(): void } };
  const realSet = window.setTimeout.bind(window);
  w.__quibblepadRealTimeout = realSet;
  const realClear = window.clearTimeout.bind(window);
  const realNow = performance.now.bind(performance);
  interface Pending {
    fire: () => void;
    left: number;
    due: number;
    timer?: number;
  }
  const pending = new Map<number, Pending>();
  let paused = false;
  let nextId = 2_000_000_000;
  const arm = (entry: Pending) => {
    entry.due = realNow() + entry.left;
    entry.timer = realSet(entry.fire, entry.left);
  };
  w.setTimeout = (handler: TimerHandler, delay = 0, ...args: unknown[]) => {
    const id = nextId++;
    const entry: Pending = {
      fire: () => {
        pending.delete(id);
        if (typeof handler === "function") (handler as (...a: unknown[]) => unknown)(...args);
      },
      left: Math.max(0, Number(delay) || 0),
      due: 0,
    };
    pending.set(id, entry);
    if (!paused) arm(entry);
    return id;
  };
  w.clearTimeout = (id?: number) => {
    const entry = id === undefined ? undefined : pending.get(id);
    if (!entry) return realClear(id);
    if (entry.timer !== undefined) realClear(entry.timer);
    pending.delete(id!);
  };
  const watch = new MutationObserver(() => {
    if (paused || !document.querySelector(selector)) return;
    paused = true;
    watch.disconnect();
    for (const entry of pending.values()) {
      if (entry.timer !== undefined) realClear(entry.timer);
      entry.timer = undefined;
      entry.left = Math.max(0, entry.due - realNow());
    }
  });
  watch.observe(document, { subtree: true, childList: true });
  w.__quibblepadTimeouts = {
    resume() {
      if (!paused) return;
      paused = false;
      for (const entry of pending.values()) arm(entry);
    },
  };
}

export async function pauseTimeoutsOnSight(page: Page, selector: string): Promise<{ resume(): Promise<void> }> {
  await page.evaluate(pauseTimeoutsWhenShown, selector);
  return {
    resume: () =>
      page.evaluate(() =>
        (window as unknown as { __quibblepadTimeouts: { resume(): void } }).__quibblepadTimeouts.resume(),
      ),
  };
}
