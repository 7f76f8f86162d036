// The panel's rows and its result flash, as the browser tests read them.
import type { Page } from "playwright-core";

export const row = (page: Page, label: string) =>
  page.getByRole("button", { name: new RegExp(`^${label},`) });

export async function rowValue(page: Page, label: string): Promise<string> {
  return (await row(page, label).locator(".setting-value").textContent())!.trim();
}

// Waits for the flash and reads it.
export async function flashShown(page: Page) {
  const flash = page.locator(".result-flash");
  await flash.waitFor({ state: "visible" });
  return {
    value: (await flash.locator(".result-value").textContent())!.trim(),
    setting: (await flash.locator(".result-setting").textContent())!.trim(),
  };
}
