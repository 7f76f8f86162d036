// What the browser tests read off the panel: its rows, their values, the big
// number of the open game and the result flash.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import { demoDefaults } from "../src/bridge/demo";

// The open game's stage once its view has begun: its focus taken, its frame
// loop asked for. What a test does next may rely on both.
export const startedStage = (page: Page) => page.locator(".game-stage[data-started]");

export const row = (page: Page, label: string) => page.getByRole("button", { name: new RegExp(`^${label},`) });

export async function rowValue(page: Page, label: string): Promise<string> {
  return (await row(page, label).locator(".setting-value").textContent())!.trim();
}

// The rows show the store's defaults until the panel's first refresh has
// answered; a value read before then is not the backend's. On a fresh
// demonstration backend the refresh shows its starting values.
export async function firstRefreshShown(page: Page): Promise<void> {
  await expect.poll(() => rowValue(page, "Brightness")).toBe(String(demoDefaults.brightness));
}

export async function readout(page: Page): Promise<number> {
  return Number(await page.locator(".readout-big").textContent());
}

// Notes every result flash the page shows, from before its own scripts run
// (the harness installs it in every page): a flash is on show for 1.1 s, which
// a loaded machine can spend before the test looks.
export const flashRecorderScript = `(() => {
  const record = { shown: [] };
  window.__quibblepadFlashes = record;
  let last = null;
  new MutationObserver(() => {
    const flash = document.querySelector(".result-flash");
    if (!flash) return (last = null);
    const value = flash.querySelector(".result-value")?.textContent?.trim() ?? "";
    const setting = flash.querySelector(".result-setting")?.textContent?.trim() ?? "";
    if (last && last.flash === flash && last.value === value && last.setting === setting) return;
    last = { flash, value, setting };
    record.shown.push({ value, setting });
  }).observe(document, { subtree: true, childList: true, characterData: true });
})();`;

interface FlashRecord {
  shown: { value: string; setting: string }[];
}

const flashesShown = (page: Page) =>
  page.evaluate(() => (window as unknown as { __quibblepadFlashes: FlashRecord }).__quibblepadFlashes.shown);

// How many result flashes the page has shown so far.
export const flashCount = async (page: Page) => (await flashesShown(page)).length;

// The latest result flash, once the page has shown more than `seenBefore`.
export async function flashShown(page: Page, seenBefore = 0): Promise<{ value: string; setting: string }> {
  let shown: FlashRecord["shown"] = [];
  await expect.poll(async () => (shown = await flashesShown(page)).length).toBeGreaterThan(seenBefore);
  return shown.at(-1)!;
}
