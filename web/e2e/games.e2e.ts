// The panel's first games in Chromium: on the demonstration backend, and
// inside the simulated shell where the native commands are recorded.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { previewThrottleMs } from "../src/games/contexts";
import { nativeAnswers } from "../test/shellDouble";
import { closeHarness, framesPass, openPage } from "./harness";
import { frameMs, holdFrames, pageNow } from "./pageClock";
import { firstRefreshShown, flashCount, flashShown, readout, row, rowValue } from "./panelPage";

afterAll(closeHarness);

// Drags the pointer through the given canvas points (CSS px from its top left).
async function paint(page: Page, points: [number, number][]) {
  const box = (await page.locator("canvas.fill-canvas").boundingBox())!;
  const [first, ...rest] = points;
  await page.mouse.move(box.x + first[0], box.y + first[1]);
  await page.mouse.down();
  for (const [x, y] of rest) await page.mouse.move(box.x + x, box.y + y, { steps: 4 });
  await page.mouse.up();
}

// Points along the line from (x0, y0) to (x1, y1).
function line(x0: number, y0: number, x1: number, y1: number, n = 12): [number, number][] {
  return Array.from({ length: n + 1 }, (_, i) => [x0 + ((x1 - x0) * i) / n, y0 + ((y1 - y0) * i) / n]);
}

// Where a point of the speaker's 100 x 100 outline box lands on the canvas.
async function speakerPoint(page: Page, x: number, y: number): Promise<[number, number]> {
  const box = (await page.locator("canvas.fill-canvas").boundingBox())!;
  const k = Math.min(box.width, 156) / 100;
  return [(box.width - 100 * k) / 2 + x * k, (156 - 100 * k) / 2 + y * k];
}

// The canvas's alpha at a point in CSS px.
function alphaAt(page: Page, [x, y]: [number, number]): Promise<number> {
  return page.evaluate(
    ([px, py]) => {
      const canvas = document.querySelector("canvas.fill-canvas") as HTMLCanvasElement;
      const scale = canvas.width / canvas.getBoundingClientRect().width;
      const context = canvas.getContext("2d")!;
      return context.getImageData(Math.round(px * scale), Math.round(py * scale), 1, 1).data[3];
    },
    [x, y],
  );
}

describe("the first games on the demonstration backend", () => {
  it("opens the forced game from its row and nothing from other rows", async () => {
    const opened = await openPage("?game=volume.fill");
    const { page } = opened;
    // Note every stage the page shows from here on.
    await page.evaluate(() => {
      const w = window as unknown as { __stages: string[] };
      w.__stages = [];
      new MutationObserver(() => {
        const game = document.querySelector(".game-stage")?.getAttribute("data-game");
        if (game && w.__stages.at(-1) !== game) w.__stages.push(game);
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await row(page, "Brightness").click();
    await framesPass(page, 2);
    expect(await page.locator(".game-stage").count()).toBe(0);
    // The Volume row is still there to click, and its game is the only stage shown.
    await row(page, "Volume").click();
    await expect.poll(() => page.locator(".game-stage").getAttribute("data-game")).toBe("volume.fill");
    expect(await page.evaluate(() => (window as unknown as { __stages: string[] }).__stages)).toEqual(["volume.fill"]);
    expect(await page.locator(".game-setting").textContent()).toBe("Volume");
    expect(await page.locator(".game-stage").evaluate((e) => e.getBoundingClientRect().height)).toBe(268);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("commits a clicked radio value after 200 ms and flashes it over Volume for 1.1 s", async () => {
    const opened = await openPage("?game=volume.radios");
    const { page } = opened;
    await firstRefreshShown(page);
    const before = await rowValue(page, "Volume");
    const target = before === "42" ? "43" : "42";
    await row(page, "Volume").click();
    const radio = page.getByRole("radio", { name: target, exact: true });
    await radio.scrollIntoViewIfNeeded();
    // The page's frames and timeouts run on a clock the test holds, so both
    // times are counted in the page's time, whatever the machine's load.
    const clock = await holdFrames(page, { timeouts: true });
    const flash = () =>
      page.evaluate(() => {
        const flash = document.querySelector(".result-flash");
        return (
          flash && [
            flash.querySelector(".result-value")!.textContent,
            flash.querySelector(".result-setting")!.textContent,
          ]
        );
      });
    const clickedAt = await pageNow(page);
    await radio.click();
    await clock.run(183);
    expect(await flash()).toBeNull();
    await clock.runUntil(async () => (await flash()) !== null, 600, frameMs);
    expect(await flash()).toEqual([`${target}%`, "Volume"]);
    // Page times are sums of frame steps: a thousandth of a millisecond covers their rounding.
    const shownAt = await pageNow(page);
    expect(shownAt - clickedAt).toBeGreaterThan(200 - 0.001);
    expect(shownAt - clickedAt).toBeLessThan(200 + 4 * frameMs);
    // 1100 ms on show, then the fade. The fade runs on the browser's own
    // animation clock, which the held clock does not hold: by the next look
    // it may have ended already.
    const leaving = () =>
      page.evaluate(() => {
        const flash = document.querySelector(".result-flash");
        if (!flash) return "gone";
        const fades = flash
          .getAnimations()
          .some((animation) => Number((animation.effect as KeyframeEffect).getKeyframes().at(-1)?.opacity ?? 1) === 0);
        return fades ? "fading" : "shown";
      });
    await clock.run(1067);
    expect(await leaving()).toBe("shown");
    await clock.run(50);
    expect(["fading", "gone"]).toContain(await leaving());
    await clock.release();
    await page.locator(".result-flash").waitFor({ state: "detached" });
    expect(await rowValue(page, "Volume")).toBe(target);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("paints inside the outline only and commits after the settle time", async () => {
    const opened = await openPage("?game=volume.fill");
    const { page } = opened;
    await row(page, "Volume").click();
    await page.locator("canvas.fill-canvas").waitFor();
    // From the far left (outside) through the speaker's body (inside). The
    // page's clock stands still while the paint is read back, so that the
    // settle time does not run out (and the game close) under a slow reading.
    const from = await speakerPoint(page, 4, 50);
    const to = await speakerPoint(page, 50, 50);
    const clock = await holdFrames(page);
    await paint(page, line(...from, ...to, 16));
    const releasedAt = await pageNow(page);
    expect(await alphaAt(page, await speakerPoint(page, 28, 50))).toBe(255);
    expect(await alphaAt(page, await speakerPoint(page, 6, 50))).toBe(0);
    expect(await alphaAt(page, await speakerPoint(page, 28, 25))).toBe(0);
    await clock.release();
    // The readout follows the coverage, which is sampled every fourth frame:
    // take it once it has stopped moving over two samples, as the game does
    // before it commits.
    const settledReadout = async () => {
      const before = await readout(page);
      await framesPass(page, 8);
      return before > 0 && before === (await readout(page)) ? before : 0;
    };
    await expect.poll(settledReadout).toBeGreaterThan(0);
    const painted = await readout(page);
    const flash = await flashShown(page);
    const shownAt = await pageNow(page);
    expect(flash).toEqual({ value: `${painted}%`, setting: "Volume" });
    expect(shownAt - releasedAt).toBeGreaterThanOrEqual(800 + 160);
    expect(await rowValue(page, "Volume")).toBe(String(painted));
    await opened.close();
  });

  it("paints with a 20 px brush and commits the painted share of the outline", async () => {
    const opened = await openPage("?game=volume.fill");
    const { page } = opened;
    await row(page, "Volume").click();
    await page.locator("canvas.fill-canvas").waitFor();
    // Three strokes, the button held throughout, so the game cannot lock
    // before the canvas is read: one across the speaker's box, two across its cone.
    const strokes: [number, number][] = [];
    for (const [x0, y0, x1, y1] of [
      [22, 50, 34, 50],
      [44, 30, 58, 30],
      [58, 70, 44, 70],
    ]) {
      strokes.push(...line(...(await speakerPoint(page, x0, y0)), ...(await speakerPoint(page, x1, y1)), 8));
    }
    const box = (await page.locator("canvas.fill-canvas").boundingBox())!;
    const [first, ...rest] = strokes;
    await page.mouse.move(box.x + first[0], box.y + first[1]);
    await page.mouse.down();
    for (const [x, y] of rest) await page.mouse.move(box.x + x, box.y + y, { steps: 3 });
    // The first stroke is 20 px wide: paint 9 px either side of its middle, none 12 px away.
    const [x, middle] = await speakerPoint(page, 28, 50);
    for (const [offset, alpha] of [
      [9, 255],
      [-9, 255],
      [12, 0],
      [-12, 0],
    ]) {
      await expect.poll(() => alphaAt(page, [x, middle + offset])).toBe(alpha);
    }
    // The painted share of the outline, counted at full resolution.
    const share = await page.evaluate(() => {
      const canvas = document.querySelector("canvas.fill-canvas") as HTMLCanvasElement;
      const d = document.querySelector(".fill-outline path")!.getAttribute("d")!;
      const { width: cssWidth } = canvas.getBoundingClientRect();
      const scale = canvas.width / cssWidth;
      const k = Math.min(cssWidth, 156) / 100;
      const mask = document.createElement("canvas");
      mask.width = canvas.width;
      mask.height = canvas.height;
      const shape = mask.getContext("2d")!;
      shape.setTransform(scale * k, 0, 0, scale * k, (scale * (cssWidth - 100 * k)) / 2, (scale * (156 - 100 * k)) / 2);
      shape.fill(new Path2D(d));
      const inside = shape.getImageData(0, 0, mask.width, mask.height).data;
      const paint = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let area = 0;
      let covered = 0;
      for (let i = 3; i < inside.length; i += 4) {
        if (inside[i] <= 128) continue;
        area++;
        if (paint[i] > 128) covered++;
      }
      return covered / area;
    });
    await page.mouse.up();
    const expected = Math.min(Math.max((share - 0.02) / 0.91, 0), 1) * 100;
    expect(expected).toBeGreaterThan(30);
    expect(expected).toBeLessThan(90);
    const { value } = await flashShown(page);
    const committed = Number(value.slice(0, -1));
    // The game counts on a 64 x 64 sample, whose cells are 5.4 px across on
    // the panel's 348 px canvas. Whether a cell the outline's edge crosses
    // reads as painted depends on the engine's scaling filter: Chromium's
    // reading comes out 2 to 3 points high here, WebKitGTK's 7 to 8.
    expect(Math.abs(committed - expected)).toBeLessThanOrEqual(9);
    expect(await rowValue(page, "Volume")).toBe(String(committed));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("commits 0 after a stroke wholly outside the outline", async () => {
    const opened = await openPage("?game=volume.fill");
    const { page } = opened;
    await row(page, "Volume").click();
    await page.locator("canvas.fill-canvas").waitFor();
    await paint(page, line(4, 10, 4, 140));
    expect(await alphaAt(page, [4, 70])).toBe(0);
    expect(await flashShown(page)).toEqual({ value: "0%", setting: "Volume" });
    await opened.close();
  });

  it("never commits the opening value in Change it", async () => {
    const opened = await openPage("?game=brightness.change");
    const { page } = opened;
    await firstRefreshShown(page);
    for (let round = 0; round < 4; round++) {
      await page.locator(".result-flash").waitFor({ state: "detached" });
      const before = await rowValue(page, "Brightness");
      const seen = await flashCount(page);
      await row(page, "Brightness").click();
      const button = page.getByRole("button", { name: "Change the brightness to an unpredictable value" });
      await button.click();
      expect(await button.isDisabled()).toBe(true);
      const { value, setting } = await flashShown(page, seen);
      expect(setting).toBe("Brightness");
      expect(value).toMatch(/^\d+%$/);
      expect(value).not.toBe(`${before}%`);
      await page.locator(".result-flash").waitFor({ state: "detached" });
      expect(await rowValue(page, "Brightness")).toBe(value.slice(0, -1));
    }
    await opened.close();
  });
});

describe("sounds", () => {
  const settings = (soundsEnabled: boolean) =>
    JSON.stringify({
      state: { soundsEnabled, randomizeGames: true, gameWeights: {}, launchAtLogin: false, shareStats: false },
      version: 0,
    });

  // Counts the audio contexts the page makes and the sources it starts.
  const countAudio = `(() => {
    const Original = window.AudioContext;
    window.__audio = { contexts: 0, started: 0 };
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        window.__audio.contexts++;
        const make = this.createOscillator.bind(this);
        this.createOscillator = () => {
          const node = make();
          const start = node.start.bind(node);
          node.start = (...a) => { window.__audio.started++; return start(...a); };
          return node;
        };
      }
    };
  })();`;

  it.each([
    [false, 0],
    [true, 1],
  ])("with interaction sounds %s the page makes %s audio contexts", async (enabled, contexts) => {
    const opened = await openPage("?game=volume.radios", { localStorage: { settings: settings(enabled) } });
    const { page } = opened;
    await page.addInitScript({ content: countAudio });
    await page.reload();
    await row(page, "Volume").click();
    await page.getByRole("radio", { name: "30", exact: true }).click();
    await flashShown(page);
    const audio = await page.evaluate(
      () => (window as unknown as { __audio: { contexts: number; started: number } }).__audio,
    );
    expect(audio.contexts).toBe(contexts);
    // The detent's tone voice is the only oscillator of Radio buttons.
    expect(audio.started).toBe(enabled ? 1 : 0);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

describe("the first games inside the shell", () => {
  // "end": as far as the list scrolls.
  it.each([
    [100, "end"],
    [2, 0],
    [50, 46 * 24],
  ] as const)("Radio buttons opening at %s is scrolled to %s", async (volume, top) => {
    const opened = await openPage("?game=volume.radios", {
      shellDouble: { answers: nativeAnswers({ volume }) },
    });
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Volume")).toBe(String(volume));
    await row(page, "Volume").click();
    const list = page.getByRole("radiogroup", { name: "volume, 0 to 100" });
    await list.waitFor();
    const scroll = await list.evaluate((e) => ({ top: e.scrollTop, end: e.scrollHeight - e.clientHeight }));
    expect(scroll.top).toBe(top === "end" ? scroll.end : top);
    if (top === "end") expect(scroll.end).toBeLessThan(96 * 24);
    expect(
      await page
        .getByRole("radio", { name: String(volume), exact: true })
        .locator(".radios-mark")
        .getAttribute("data-on"),
    ).toBe("true");
    await opened.close();
  });

  it("starts over at 0 at once and then commits only what is painted afterwards", async () => {
    const opened = await openPage("?game=volume.fill", {
      shellDouble: { answers: nativeAnswers({ volume: 35 }) },
    });
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Volume")).toBe("35");
    await row(page, "Volume").click();
    await page.locator("canvas.fill-canvas").waitFor();
    const wide: [number, number][] = [];
    for (const y of [42, 48, 54, 60]) {
      wide.push(...line(...(await speakerPoint(page, 20, y)), ...(await speakerPoint(page, 60, y)), 8));
    }
    // The page's clock stands until start over is pressed: the game commits
    // once the settle time has passed without a stroke, and a busy machine may
    // take longer than that to read the readout and press the button.
    const clock = await holdFrames(page);
    await paint(page, wide);
    // Two more samples of the coverage after it first shows, so that the
    // whole paint is counted.
    await clock.runUntil(async () => (await readout(page)) > 20, 2000, frameMs);
    await clock.run(8 * frameMs);
    const before = await readout(page);
    // A preview sooner than the throttle after the last one that reached the
    // backend only shows on the panel: start over comes later, so that its 0
    // reaches the backend. The throttle reads the wall clock, not the held one.
    await clock.run(previewThrottleMs + frameMs);
    expect(await readout(page), "the whole paint was counted").toBe(before);
    const lastPreviewBy = await page.evaluate(() => Date.now());
    await expect.poll(() => page.evaluate(() => Date.now())).toBeGreaterThanOrEqual(lastPreviewBy + previewThrottleMs);
    await page.getByRole("button", { name: "start over" }).click();
    const sent = async () =>
      (await opened.shell()).calls.filter((c) => c.cmd === "set_volume").map((c) => c.args.value);
    await clock.runUntil(async () => (await readout(page)) === 0, 2000, frameMs);
    await expect.poll(async () => (await sent()).at(-1), { message: "the 0 sent to the backend" }).toBe(0);
    expect(await alphaAt(page, await speakerPoint(page, 28, 50))).toBe(0);
    await clock.release();
    // A small dab now: the value is what it paints, not what came before.
    await paint(page, line(...(await speakerPoint(page, 24, 48)), ...(await speakerPoint(page, 28, 48)), 2));
    const { value } = await flashShown(page);
    const committed = Number(value.slice(0, -1));
    expect(committed).toBeLessThan(before);
    expect((await sent()).at(-1)).toBe(committed);
    await opened.close();
  });

  it("restores the opening value on Escape after a preview and keeps the panel", async () => {
    const opened = await openPage("?game=volume.fill", {
      shellDouble: { answers: nativeAnswers({ volume: 35 }) },
    });
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Volume")).toBe("35");
    await row(page, "Volume").click();
    await page.locator("canvas.fill-canvas").waitFor();
    const points: [number, number][] = [];
    for (const y of [44, 50, 56]) {
      points.push(...line(...(await speakerPoint(page, 22, y)), ...(await speakerPoint(page, 34, y)), 6));
    }
    await paint(page, points);
    await expect.poll(() => readout(page)).toBeGreaterThan(0);
    await page.keyboard.press("Escape");
    await row(page, "Volume").waitFor();
    expect(await rowValue(page, "Volume")).toBe("35");
    const record = await opened.shell();
    expect(record.calls.map((c) => c.cmd)).not.toContain("hide_panel");
    const sent = record.calls.filter((c) => c.cmd === "set_volume").map((c) => c.args.value);
    expect(sent.length).toBeGreaterThanOrEqual(2);
    expect(sent[0]).toBeGreaterThan(0);
    expect(sent.at(-1)).toBe(35);
    // Escape with no game open hides the panel.
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await opened.shell()).calls.map((c) => c.cmd)).toContain("hide_panel");
    await opened.close();
  });

  it("sends the panel's measured height to fit_panel, for the rows and for a game", async () => {
    const opened = await openPage("?game=volume.radios", { shellDouble: { answers: nativeAnswers() } });
    const { page } = opened;
    await row(page, "Volume").waitFor();
    const measure = () => page.locator(".panel-root").evaluate((e) => Math.ceil(e.getBoundingClientRect().height));
    const fits = async () =>
      (await opened.shell()).calls
        .filter((c) => c.cmd === "fit_panel")
        .map((c) => c.args as { width: number; height: number });
    const rowsHeight = await measure();
    await expect.poll(async () => (await fits()).at(-1)).toEqual({ width: 380, height: rowsHeight });
    await row(page, "Volume").click();
    await page.getByRole("radiogroup").waitFor();
    // The size observer reports at the next frame's layout.
    await framesPass(page, 2);
    const gameHeight = await measure();
    expect(gameHeight).not.toBe(rowsHeight);
    await expect.poll(async () => (await fits()).at(-1)).toEqual({ width: 380, height: gameHeight });
    const sent = await fits();
    expect(sent.every((f) => f.height >= 80)).toBe(true);
    for (let i = 1; i < sent.length; i++) expect(sent[i]).not.toEqual(sent[i - 1]);
    await opened.close();
  });
});
