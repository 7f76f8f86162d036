// Input that the page has had before the call returns. An engine may hand an
// event to the page after the call that sent it has returned (WebKitWebDriver's
// actions do); a test that then runs the page's held clock (pageClock.ts)
// would run some frames before the input in one run and after it in another.
// Here a listener on the window, first in the capture phase, counts the events
// that reached the page and keeps the pointer's last place, and each call
// waits until the page's count shows the input it sent: the page's own
// handlers of that event have run by then.
//
//   const input = handledInput(page);
//   await input.move(40, 30);
//   await input.down();        // the page has had the press
//   await clock.run(300);      // so these frames come after it in every run
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";

interface Seen {
  pointerdown: number;
  pointerup: number;
  click: number;
  keyup: number;
  x: number | null;
  y: number | null;
}

// Runs in the page: installs the counter once, then reads it after the
// browser's next frame of its own (the page's may be held): WebKit hands a
// pointer move to the page only in a rendering update, which a page whose
// clock is held would otherwise not have.
async function seenInput(): Promise<Seen> {
  const w = window as unknown as {
    __quibblepadInput?: Seen;
    __quibblepadRealFrames?: { request(callback: () => void): number };
  };
  if (!w.__quibblepadInput) {
    const seen: Seen = { pointerdown: 0, pointerup: 0, click: 0, keyup: 0, x: null, y: null };
    w.__quibblepadInput = seen;
    const counted = ["pointerdown", "pointerup", "click", "keyup"] as const;
    for (const type of counted) addEventListener(type, () => void (seen[type] += 1), { capture: true });
    for (const type of ["pointermove", "pointerdown", "pointerup"])
      addEventListener(
        type,
        (event) => {
          seen.x = (event as PointerEvent).clientX;
          seen.y = (event as PointerEvent).clientY;
        },
        { capture: true },
      );
  }
  const frames = w.__quibblepadRealFrames ?? { request: (callback: () => void) => requestAnimationFrame(callback) };
  await new Promise<void>((done) => frames.request(() => done()));
  return { ...w.__quibblepadInput };
}

type Counted = Exclude<keyof Seen, "x" | "y">;

export interface HandledInput {
  // The pointer moved to (x, y) in CSS pixels of the viewport.
  move(x: number, y: number, options?: { steps?: number }): Promise<void>;
  down(): Promise<void>;
  up(): Promise<void>;
  click(target: Locator): Promise<void>;
  press(key: string): Promise<void>;
  type(text: string): Promise<void>;
}

export function handledInput(page: Page): HandledInput {
  const seen = () => page.evaluate(seenInput);
  // Sends the input and waits until the page has counted `more` more of each event.
  async function counted(send: () => Promise<unknown>, more: Partial<Record<Counted, number>>) {
    const before = await seen();
    await send();
    const wanted = Object.entries(more) as [Counted, number][];
    await expect
      .poll(async () => {
        const now = await seen();
        return wanted.every(([type, count]) => now[type] >= before[type] + count);
      })
      .toBe(true);
  }
  return {
    async move(x, y, options) {
      await seen();
      await page.mouse.move(x, y, options);
      // A move to where the pointer already is sends nothing.
      await expect
        .poll(async () => {
          const now = await seen();
          return now.x !== null && now.y !== null && Math.abs(now.x - x) <= 1 && Math.abs(now.y - y) <= 1;
        })
        .toBe(true);
    },
    down: () => counted(() => page.mouse.down(), { pointerdown: 1 }),
    up: () => counted(() => page.mouse.up(), { pointerup: 1 }),
    click: (target) => counted(() => target.click(), { click: 1 }),
    // Counted by their key-ups: a key's own handlers have run before its key-up
    // comes, and the page may keep a key-down from the window's other listeners.
    press: (key) => counted(() => page.keyboard.press(key), { keyup: 1 }),
    type: (text) => counted(() => page.keyboard.type(text), { keyup: text.length }),
  };
}
