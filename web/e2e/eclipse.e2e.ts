// Eclipse on the demonstration backend: the moon dragged over the sun with the
// mouse, and the light left at release committed as the brightness.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { lightLeft } from "../src/games/eclipse/eclipseMath";
import { closeHarness, openPage, snapshot } from "./harness";
import { holdFrames } from "./pageClock";
import { firstRefreshShown, flashShown, startedStage } from "./panelPage";

afterAll(closeHarness);

const brightnessRow = (page: Page) => page.getByRole("button", { name: /^Brightness,/ });
const brightnessValue = async (page: Page) =>
  (await brightnessRow(page).locator(".setting-value").textContent())!.trim();

async function centre(page: Page, selector: string) {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Records the discs' centres at the moment the pointer is released, before
// the game sees the release.
const watchRelease = `(() => {
  window.addEventListener("pointerup", () => {
    if (!document.querySelector(".eclipse-moon")) return;
    const at = (selector) => {
      const r = document.querySelector(selector).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    };
    window.__release = { sun: at(".eclipse-sun"), moon: at(".eclipse-moon"),
      readout: document.querySelector(".eclipse .readout-big").textContent };
  }, true);
})();`;

interface Release {
  sun: { x: number; y: number };
  moon: { x: number; y: number };
  readout: string;
}

describe("Eclipse", () => {
  it("commits the light left at release", async () => {
    const opened = await openPage("?game=brightness.eclipse");
    const { page } = opened;
    await page.addInitScript({ content: watchRelease });
    await page.reload();
    await brightnessRow(page).click();
    await startedStage(page).locator(".eclipse-moon").waitFor();
    expect(await page.locator(".game-stage").getAttribute("data-game")).toBe("brightness.eclipse");
    expect(await page.evaluate(() => document.activeElement?.closest(".game-stage") !== null)).toBe(true);
    const sun = await centre(page, ".eclipse-sun");
    const moon = await centre(page, ".eclipse-moon");
    // The drift runs on the page's time: the hold is played on a clock the
    // test drives, so that a loaded machine's slow steps do not lengthen it.
    const clock = await holdFrames(page);
    await page.mouse.move(moon.x, moon.y);
    await page.mouse.down();
    // Over the sun, 30 px to its left, and held there 400 ms against the drift.
    await page.mouse.move(sun.x - 30, sun.y, { steps: 12 });
    await clock.run(400);
    await snapshot(page, "eclipse-held");
    await page.mouse.up();
    await clock.release();
    const release = await page.evaluate(() => (window as unknown as { __release: Release }).__release);
    const d = Math.hypot(release.moon.x - release.sun.x, release.moon.y - release.sun.y);
    const light = Math.round(lightLeft(d));
    expect(light).toBeGreaterThan(20);
    expect(light).toBeLessThan(80);
    expect(release.readout).toBe(String(light));
    // The moon slides on after release; the readout keeps the value.
    await expect.poll(async () => (await centre(page, ".eclipse-moon")).x).toBeLessThan(release.moon.x - 1);
    expect(await page.locator(".eclipse .readout-big").textContent()).toBe(String(light));
    expect(await flashShown(page)).toEqual({ value: `${light}%`, setting: "Brightness" });
    await expect.poll(() => brightnessValue(page)).toBe(String(light));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("leaves without a change on Escape, undoing the previewed light", async () => {
    const opened = await openPage("?game=brightness.eclipse");
    const { page } = opened;
    await firstRefreshShown(page);
    const before = await brightnessValue(page);
    await brightnessRow(page).click();
    await page.locator(".eclipse-moon").waitFor();
    const sun = await centre(page, ".eclipse-sun");
    const moon = await centre(page, ".eclipse-moon");
    await page.mouse.move(moon.x, moon.y);
    await page.mouse.down();
    await page.mouse.move(sun.x, sun.y, { steps: 12 });
    // Deep in the eclipse: the light has been previewed.
    await expect.poll(async () => Number(await page.locator(".eclipse .readout-big").textContent())).toBeLessThan(50);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await page.locator(".game-stage").waitFor({ state: "detached" });
    expect(await page.locator(".result-flash").count()).toBe(0);
    await expect.poll(() => brightnessValue(page)).toBe(before);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});
