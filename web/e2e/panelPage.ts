// What the browser tests read off the panel: its rows, their values, the big
// number of the open game and the result flash.
import type { Page } from "playwright-core";

export const row = (page: Page, label: string) =>
  page.getByRole("button", { name: new RegExp(`^${label},`) });

export async function rowValue(page: Page, label: string): Promise<string> {
  return (await row(page, label).locator(".setting-value").textContent())!.trim();
}

export async function readout(page: Page): Promise<number> {
  return Number(await page.locator(".readout-big").textContent());
}

export async function flashShown(page: Page) {
  const flash = page.locator(".result-flash");
  await flash.waitFor({ state: "visible" });
  return {
    value: (await flash.locator(".result-value").textContent())!.trim(),
    setting: (await flash.locator(".result-setting").textContent())!.trim(),
  };
}

// The label of the next result flash, once it has gone again.
export async function resultFlash(page: Page): Promise<string> {
  const shown = page.locator(".result-flash");
  await shown.waitFor({ state: "visible" });
  const value = (await shown.locator(".result-value").textContent())!.trim();
  await shown.waitFor({ state: "detached" });
  return value;
}
