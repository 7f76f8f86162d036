// Handwriting on the demonstration backend: a number written with the mouse
// is read, offered, and committed on "sure"; Escape leaves without a change.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { handNumber } from "../test/handStrokes";
import type { Stroke } from "../src/games/handwriting/recognizer";
import { closeHarness, openPage, snapshot } from "./harness";
import { firstRefreshShown, flashShown, startedStage } from "./panelPage";

afterAll(closeHarness);

const volumeRow = (page: Page) => page.getByRole("button", { name: /^Volume,/ });
const volumeValue = async (page: Page) => (await volumeRow(page).locator(".setting-value").textContent())!.trim();

async function openPad(page: Page) {
  await volumeRow(page).click();
  await startedStage(page).locator("canvas.handwriting-canvas").waitFor();
}

// Writes the strokes with the mouse, in px from the canvas's top left.
async function write(page: Page, strokes: Stroke[]) {
  const box = (await page.locator("canvas.handwriting-canvas").boundingBox())!;
  for (const [first, ...rest] of strokes) {
    await page.mouse.move(box.x + first.x, box.y + first.y);
    await page.mouse.down();
    for (const p of rest) await page.mouse.move(box.x + p.x, box.y + p.y);
    await page.mouse.up();
  }
}

describe("Handwriting", () => {
  it("reads a written 42 and commits it on sure", async () => {
    const opened = await openPage("?game=volume.handwriting");
    const { page } = opened;
    // The game and its recogniser load only when the game is dealt.
    const loaded = () =>
      page.evaluate(() => performance.getEntriesByType("resource").some((e) => e.name.includes("HandwritingGame")));
    expect(await loaded()).toBe(false);
    await openPad(page);
    expect(await loaded()).toBe(true);
    expect(await page.locator(".game-stage").getAttribute("data-game")).toBe("volume.handwriting");
    expect(await page.evaluate(() => document.activeElement?.closest(".game-stage") !== null)).toBe(true);
    await write(page, handNumber("42"));
    const guess = page.locator(".handwriting-guess");
    await guess.waitFor();
    expect((await guess.textContent())!).toMatch(/^That (looks like|is probably) 42\.$/);
    // The ink reached the canvas.
    const inked = await page.evaluate(() => {
      const canvas = document.querySelector("canvas.handwriting-canvas") as HTMLCanvasElement;
      const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 128) count++;
      return count;
    });
    expect(inked).toBeGreaterThan(200);
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== "running"));
    await snapshot(page, "handwriting-42");
    await page.getByRole("button", { name: "sure", exact: true }).click();
    expect(await flashShown(page)).toEqual({ value: "42%", setting: "Volume" });
    await expect.poll(() => volumeValue(page)).toBe("42");
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("keeps the pad where it is while a number is written and read", async () => {
    const opened = await openPage("?game=volume.handwriting");
    const { page } = opened;
    await openPad(page);
    const canvasBox = () => page.locator("canvas.handwriting-canvas").boundingBox();
    const before = await canvasBox();
    // Where the canvas was when each pointer event of the strokes reached it
    // (what the game measures the pen against), and whether "clear" was shown.
    await page.evaluate(() => {
      const canvas = document.querySelector("canvas.handwriting-canvas")!;
      const seen: { type: string; top: number; left: number; clear: boolean }[] = [];
      (window as unknown as { padSeen: typeof seen }).padSeen = seen;
      for (const type of ["pointerdown", "pointermove", "pointerup"]) {
        canvas.addEventListener(type, () => {
          const { top, left } = canvas.getBoundingClientRect();
          const clear = [...document.querySelectorAll(".handwriting-prompt button")].some(
            (button) => button.textContent === "clear" && button.checkVisibility({ visibilityProperty: true }),
          );
          seen.push({ type, top, left, clear });
        });
      }
    });
    await write(page, handNumber("7"));
    await page.locator(".handwriting-guess").waitFor();
    const seen = await page.evaluate(
      () => (window as unknown as { padSeen: { type: string; top: number; left: number; clear: boolean }[] }).padSeen,
    );
    expect(seen.filter((event) => event.type === "pointermove").length).toBeGreaterThan(5);
    // The stroke was long enough for "clear" to come up while the pen was down.
    expect(seen.at(-1)).toMatchObject({ type: "pointerup", clear: true });
    expect(seen.filter((event) => event.top !== before!.y || event.left !== before!.x)).toEqual([]);
    expect(await canvasBox()).toEqual(before);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("wipes on absolutely not, and Escape leaves without a change", async () => {
    const opened = await openPage("?game=volume.handwriting");
    const { page } = opened;
    await firstRefreshShown(page);
    const before = await volumeValue(page);
    await openPad(page);
    await write(page, handNumber("7"));
    await page.getByRole("button", { name: "absolutely not" }).click();
    await page.locator(".handwriting-placeholder").waitFor();
    expect(await page.locator(".handwriting-verdict").count()).toBe(0);
    await write(page, handNumber("100"));
    await page.locator(".handwriting-guess").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".game-stage").waitFor({ state: "detached" });
    expect(await page.locator(".result-flash").count()).toBe(0);
    expect(await volumeValue(page)).toBe(before);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});
