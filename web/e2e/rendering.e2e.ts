// What the panel and the games look like, read from screenshots: the two
// engines draw the same rules differently, and the shell draws with WebKit.
// Run with QP_BROWSER=webkit as well as in Chromium (web/e2e/run.sh does both).
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, colourAt, engine, openPage, type OpenedPage } from "./harness";
import { frameMs, holdFrames, pauseTimeoutsOnSight } from "./pageClock";
import { row } from "./panelPage";
import { lightness, pixelAt } from "./png";

afterAll(closeHarness);

const schemes = [
  ["light", { paper: 255, ink: 0 }],
  ["dark", { paper: 10, ink: 255 }],
] as const;

// Two rendered frames after the last change, so the screenshot shows it.
function framesDrawn(page: Page): Promise<void> {
  return page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
  );
}

type Box = { x: number; y: number; width: number; height: number };

// The element's box once it has stayed the same for two frames (the panel
// resizes and its views move in and out).
async function box(locator: ReturnType<Page["locator"]>): Promise<Box> {
  await locator.waitFor();
  let settled: Box | undefined;
  await expect
    .poll(async () => {
      const [before, after] = await locator.evaluate(
        (element) =>
          new Promise<Box[]>((done) => {
            const read = () => {
              const { x, y, width, height } = element.getBoundingClientRect();
              return { x, y, width, height };
            };
            const first = read();
            requestAnimationFrame(() => requestAnimationFrame(() => done([first, read()])));
          }),
      );
      settled = after;
      return JSON.stringify(before) === JSON.stringify(after);
    })
    .toBe(true);
  return settled!;
}

// Lightness at a point given in CSS px, on a fresh screenshot.
async function shotLightness(opened: OpenedPage, points: [number, number][]): Promise<number[]> {
  await framesDrawn(opened.page);
  const shot = await opened.pixels();
  return points.map(([x, y]) => lightness(colourAt(shot, x, y)));
}

describe(`Radio buttons as drawn in ${engine}`, () => {
  it.each(schemes)(
    "%s: the chosen value has a filled dot inside a paper gap, the others none",
    async (scheme, tone) => {
      // Reduced motion: the marks' colour transitions end at once.
      const opened = await openPage("?game=volume.radios", { colorScheme: scheme, reducedMotion: "reduce" });
      const { page } = opened;
      await row(page, "Volume").click();
      const marked = page.getByRole("radio", { name: "72", exact: true }).locator(".radios-mark");
      const unmarked = page.getByRole("radio", { name: "71", exact: true }).locator(".radios-mark");
      await page.locator('.radios-mark[data-on="true"]').waitFor();
      expect(await marked.getAttribute("data-on")).toBe("true");
      const on = await box(marked);
      const off = await box(unmarked);
      const middle = (b: typeof on): [number, number] => [b.x + b.width / 2, b.y + b.height / 2];
      // 1.5 px border, then a 2 px gap of paper between the border and the dot.
      const gap: [number, number] = [on.x + 2.5, on.y + on.height / 2];
      const [dot, empty, paperGap] = await shotLightness(opened, [middle(on), middle(off), gap]);
      expect(Math.abs(dot - empty), `dot ${dot}, empty ring ${empty}`).toBeGreaterThan(160);
      expect(Math.abs(dot - tone.ink)).toBeLessThan(64);
      expect(Math.abs(empty - tone.paper)).toBeLessThan(64);
      expect(Math.abs(paperGap - tone.paper), `gap ${paperGap}`).toBeLessThan(96);
      await opened.close();
    },
  );
});

describe(`the panel as drawn in ${engine}`, () => {
  it.each(schemes)("%s: rows are paper on the card and a hovered row turns ink at once", async (scheme, tone) => {
    const opened = await openPage("", { colorScheme: scheme });
    const { page } = opened;
    const volume = row(page, "Volume");
    await volume.waitFor();
    const rowBox = await box(volume);
    // Inside the row's left padding, clear of its text.
    const inPadding: [number, number] = [rowBox.x + 8, rowBox.y + rowBox.height / 2];
    const [before] = await shotLightness(opened, [inPadding]);
    expect(Math.abs(before - tone.paper), `row before hover ${before}`).toBeLessThan(8);
    await page.mouse.move(rowBox.x + rowBox.width / 2, rowBox.y + rowBox.height / 2);
    await page.locator(".setting-row:hover").waitFor();
    const [after] = await shotLightness(opened, [inPadding]);
    expect(Math.abs(after - tone.ink), `row on hover ${after}`).toBeLessThan(8);
    await opened.close();
  });

  // Per screen row of a band around the box, how many pixels differ from the
  // paper: where ink was drawn.
  async function inkRows(opened: OpenedPage, around: Box, paper: number): Promise<number[]> {
    await framesDrawn(opened.page);
    const shot = await opened.pixels();
    const rows: number[] = [];
    const left = Math.floor(around.x * shot.scale);
    const right = Math.ceil((around.x + around.width) * shot.scale);
    for (
      let y = Math.floor((around.y - 8) * shot.scale);
      y < Math.ceil((around.y + around.height + 8) * shot.scale);
      y++
    ) {
      let ink = 0;
      for (let x = left; x < right; x++) if (Math.abs(lightness(pixelAt(shot, x, y)) - paper) > 24) ink++;
      rows.push(ink);
    }
    return rows;
  }

  it.each(schemes)(
    "%s: a network name with an underscore and descenders shows whole in its row",
    async (scheme, tone) => {
      const opened = await openPage("", {
        colorScheme: scheme,
        reducedMotion: "reduce",
        localStorage: { "quibblepad.demo-state": JSON.stringify({ network: "Hotel_Lobby gjpy" }) },
      });
      const { page } = opened;
      await page.locator(".setting-row", { hasText: "Hotel_Lobby gjpy" }).waitFor();
      const value = row(page, "Network").locator(".setting-value");
      const shown = await box(value);
      const clipped = await inkRows(opened, shown, tone.paper);
      // The same line with nothing cut off at its box.
      await value.evaluate((element) => void ((element as HTMLElement).style.overflow = "visible"));
      const whole = await inkRows(opened, shown, tone.paper);
      expect(
        whole.reduce((a, b) => a + b),
        "the name was drawn",
      ).toBeGreaterThan(50);
      expect(clipped, `ink per row as shown, then unclipped, around a ${shown.height} px box`).toEqual(whole);
      await opened.close();
    },
  );

  it("cuts a long network name at 190 px with an ellipsis, on one line as high as a short one", async () => {
    const long = "Neighbours_5G_Extended_Guest_Network";
    const opened = await openPage("", {
      localStorage: { "quibblepad.demo-state": JSON.stringify({ network: long }) },
    });
    const { page } = opened;
    await page.locator(".setting-row", { hasText: long }).waitFor();
    const network = await box(row(page, "Network").locator(".setting-value"));
    const wifi = await box(row(page, "Wi-Fi").locator(".setting-value"));
    const cut = await row(page, "Network")
      .locator(".setting-value")
      .evaluate((element) => ({
        overflow: getComputedStyle(element).textOverflow,
        wider: element.scrollWidth > element.clientWidth,
      }));
    expect(network.width).toBeLessThanOrEqual(190);
    expect(network.height).toBe(wifi.height);
    expect(cut).toEqual({ overflow: "ellipsis", wider: true });
    await opened.close();
  });

  it("flashes the committed value in paper on an ink card", async () => {
    const opened = await openPage("?game=volume.radios", { reducedMotion: "reduce" });
    const { page } = opened;
    // The flash is on show for a set time: its timer stands still from the
    // moment it appears until the pictures are taken.
    const timeouts = await pauseTimeoutsOnSight(page, ".result-flash");
    await row(page, "Volume").click();
    await page.getByRole("radio", { name: "42", exact: true }).click();
    const value = page.locator(".result-flash .result-value");
    await value.waitFor();
    // Once the rows are back under it and its fade-in has ended.
    await row(page, "Volume").waitFor();
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".result-flash")!).opacity === "1");
    const text = await box(value);
    const card = await box(page.locator(".panel"));
    await framesDrawn(page);
    const shot = await opened.pixels();
    expect(await box(value), "the value moved while the screenshot was taken").toEqual(text);
    expect(await page.locator(".result-flash").count(), "the flash ended before the screenshot").toBe(1);
    expect(lightness(colourAt(shot, card.x + 20, card.y + 20))).toBeLessThan(8);
    // The value "42%" in paper: a good share of its box is light.
    let light = 0;
    let all = 0;
    for (let y = Math.ceil(text.y); y < text.y + text.height; y++) {
      for (let x = Math.ceil(text.x); x < text.x + text.width; x++) {
        all++;
        if (lightness(colourAt(shot, x, y)) > 200) light++;
      }
    }
    expect(light / all, `${light} of ${all} pixels light`).toBeGreaterThan(0.08);
    await timeouts.resume();
    await opened.close();
  });
});

describe(`Color it in as drawn in ${engine}`, () => {
  it("shows a stroke in ink on the canvas and leaves the rest paper", async () => {
    const opened = await openPage("?game=volume.fill", { reducedMotion: "reduce" });
    const { page } = opened;
    await row(page, "Volume").click();
    const canvas = await box(page.locator("canvas.fill-canvas"));
    // A horizontal stroke through the middle of the canvas, where the
    // speaker's body is.
    const y = canvas.y + canvas.height / 2;
    const middle = canvas.x + canvas.width / 2;
    // The game settles and commits on the page's frames: held, it cannot
    // commit (and close) before the picture is taken.
    const clock = await holdFrames(page);
    await page.mouse.move(middle - 30, y);
    await page.mouse.down();
    await page.mouse.move(middle - 10, y, { steps: 6 });
    await page.mouse.up();
    await clock.run(2 * frameMs);
    const shot = await opened.pixels();
    const [stroke, untouched] = [
      [middle - 20, y],
      [middle - 20, canvas.y + 6],
    ].map(([x, y]) => lightness(colourAt(shot, x, y)));
    expect(await page.locator(".result-flash").count(), "the game committed before the screenshot").toBe(0);
    await clock.release();
    expect(stroke, `stroke ${stroke}`).toBeLessThan(64);
    expect(untouched, `untouched ${untouched}`).toBeGreaterThan(192);
    await opened.close();
  });
});

// WebKit's screenshots are painted afresh (the test browser's snapshot).
// Chromium's are its compositor's frame, where a part painted again on its own
// keeps its own smoothing; its pictures are taken after the whole stage was
// painted again (screens.e2e.ts).
describe.skipIf(engine !== "webkit")(`a screenshot in ${engine}`, () => {
  // A gently sloping line under a label, as a game's pond draws its sand
  // under a fish's name, at half a pixel as a centred stage may be: painted
  // again with the label alone, the line's edge inside the label's box would
  // be smoothed otherwise than beside it.
  const scene = `
    <svg id="scene" width="300" height="80" viewBox="0 0 300 80" style="position: fixed; left: 0.5px; top: 0.5px; background: white">
      <path d="M0 60Q75 55 150 60T300 60" fill="none" stroke="black" stroke-width="1.5" />
      <text id="label" x="130" y="62" text-anchor="middle" font-size="11" fill="#555">Airport_Free</text>
    </svg>`;

  it("shows the page as it stands, whichever parts of it were painted again", async () => {
    const opened = await openPage("", { reducedMotion: "reduce" });
    const { page } = opened;
    await page.evaluate((html) => document.body.insertAdjacentHTML("beforeend", html), scene);
    const region = async () => {
      await framesDrawn(page);
      const shot = await opened.pixels();
      const grey: number[] = [];
      for (let y = 0; y < 80; y++) for (let x = 0; x < 300; x++) grey.push(lightness(colourAt(shot, x, y)));
      return grey;
    };
    // Painted again whole: every part of the scene changes and changes back.
    const repaint = (selector: string) =>
      page.evaluate(async (wanted) => {
        const part = document.querySelector<SVGElement>(wanted)!;
        const drawn = () =>
          new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
        part.style.opacity = "0.5";
        await drawn();
        part.style.opacity = "";
        await drawn();
      }, selector);
    await repaint("#scene");
    const whole = await region();
    expect(Math.min(...whole), "the scene is drawn").toBeLessThan(64);
    for (let round = 0; round < 3; round++) {
      await repaint("#label");
      const afterLabel = await region();
      const apart = afterLabel.filter((grey, i) => Math.abs(grey - whole[i]) > 2).length;
      expect(apart, `round ${round}: pixels apart after the label alone was painted again`).toBe(0);
    }
    await opened.close();
  });
});
