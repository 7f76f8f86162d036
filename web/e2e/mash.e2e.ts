// Mash in the browser: tapped and held with the mouse to its commit.
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, snapshot } from "./harness";
import { centreOf, expectCommitted, expectFocusThenEscape, openGame } from "./levelGame";
import { readout } from "./panelPage";

afterAll(closeHarness);

describe("Mash", () => {
  it("raises the level by the gain of each tap, lowers it while held, and commits what it shows", async () => {
    const opened = await openGame("mash");
    const { page } = opened;
    await page.evaluate(() => {
      const w = window as unknown as { __taps: number[] };
      w.__taps = [];
      document.querySelector(".mash-button")!.addEventListener("pointerdown", (e) => w.__taps.push(e.timeStamp));
    });
    const button = await centreOf(page, ".mash-button");
    await page.mouse.move(button.x, button.y);
    for (let i = 0; i < 4; i++) {
      await page.mouse.down();
      await page.mouse.up();
    }
    const taps = await page.evaluate(() => (window as unknown as { __taps: number[] }).__taps);
    expect(taps).toHaveLength(4);
    // The first tap is measured from the page's time origin; quick taps earn up to 3 more.
    const gain = (interval: number) => 6 + Math.min(Math.max((260 - interval) / 170, 0), 1) * 3;
    const tapped = taps.reduce((v, t, i) => Math.min(100, v + gain(t - (i ? taps[i - 1] : 0))), 50);
    await expect.poll(() => readout(page)).toBe(Math.floor(tapped + 0.5));
    await snapshot(page, "mash-tapped");
    // Now hold it: after 240 ms the button turns hollow and the level drains.
    await page.mouse.down();
    await expect.poll(() => page.locator(".mash-button").getAttribute("data-draining")).toBe("true");
    await snapshot(page, "mash-draining");
    await expect.poll(() => readout(page)).toBeLessThanOrEqual(Math.floor(tapped + 0.5) - 3);
    await page.mouse.up();
    expect(await page.locator(".mash-button").getAttribute("data-draining")).toBe("false");
    const shown = await readout(page);
    await expectCommitted(page, shown);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("takes the focus inside the stage, and Escape leaves it without a change", () =>
    expectFocusThenEscape("mash", ".mash-button"));
});
