// Playing one level game in the browser on the demonstration backend: open it
// from the Volume row, keep what it last showed, check what it committed.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import { openPage, type OpenPageOptions } from "./harness";
import { flashShown, row, rowValue, startedStage } from "./panelPage";

export const startingAt = (volume: number): OpenPageOptions => ({
  localStorage: { "quibblepad.demo-state": JSON.stringify({ volume }) },
});

export async function openGame(slug: string, options: OpenPageOptions = startingAt(50)) {
  const opened = await openPage(`?game=volume.${slug}`, options);
  await row(opened.page, "Volume").click();
  await startedStage(opened.page).locator(`.${slug}`).waitFor();
  expect(await startedStage(opened.page).getAttribute("data-game")).toBe(`volume.${slug}`);
  await keepLast(opened.page);
  return opened;
}

// Keeps, in the page, the last big number and the last ball transform a game
// showed, so they can be read after the game's view has gone.
export async function keepLast(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __last: Record<string, string> };
    w.__last = {};
    const note = () => {
      const big = document.querySelector(".readout-big");
      if (big) w.__last.readout = big.textContent ?? "";
      const ball = document.querySelector<HTMLElement>(".launch-ball");
      if (ball) w.__last.ball = ball.style.transform;
    };
    note();
    new MutationObserver(note).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
      attributeFilter: ["style"],
    });
  });
}

export const lastShown = (page: Page) =>
  page.evaluate(() => (window as unknown as { __last: Record<string, string> }).__last);

export async function centreOf(page: Page, selector: string) {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

// The flash, the game's last big number and the Volume row all say `value`.
export async function expectCommitted(page: Page, value: number) {
  expect(await flashShown(page)).toEqual({ value: `${value}%`, setting: "Volume" });
  expect((await lastShown(page)).readout).toBe(String(value));
  await expect.poll(() => rowValue(page, "Volume")).toBe(String(value));
}

// The game puts the focus on `focused` inside the stage; Escape leaves it
// with nothing committed and the volume as it was.
export async function expectFocusThenEscape(slug: string, focused: string) {
  const opened = await openGame(slug);
  const { page } = opened;
  await expect.poll(() => page.locator(focused).evaluate((e) => e === document.activeElement)).toBe(true);
  await page.keyboard.press("Escape");
  await row(page, "Volume").waitFor();
  expect(await page.locator(".game-stage").count()).toBe(0);
  expect(await page.locator(".result-flash").count()).toBe(0);
  expect(await rowValue(page, "Volume")).toBe("50");
  await opened.close();
}
