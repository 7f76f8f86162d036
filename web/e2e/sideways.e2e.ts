// Sideways in the browser: dragged with the mouse in either direction of the legend.
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, snapshot } from "./harness";
import { centreOf, expectCommitted, expectFocusThenEscape, openGame } from "./levelGame";
import { holdFrames } from "./pageClock";

afterAll(closeHarness);

describe("Sideways", () => {
  it.each([
    ["drag right → up", 70],
    ["drag right → down", 30],
  ])("while the legend says %j a 44 px drag to the right commits %s", async (legend, result) => {
    const opened = await openGame("sideways");
    const { page } = opened;
    await snapshot(page, "sideways-start");
    const legendText = () => page.locator(".sideways-legend").textContent();
    const start = await centreOf(page, ".sideways");
    // The direction flips on the page's time: the test drives that clock, so
    // the drag happens between two flips however slowly the machine moves it.
    const clock = await holdFrames(page);
    await clock.runUntil(async () => (await legendText()) === legend, 4000);
    await page.mouse.move(start.x - 40, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x - 40 + 44, start.y, { steps: 4 });
    await page.mouse.up();
    // The drag was over before the direction flipped again.
    expect(await legendText()).toBe(legend);
    await clock.release();
    await expectCommitted(page, result);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("takes the focus inside the stage, and Escape leaves it without a change", () =>
    expectFocusThenEscape("sideways", ".sideways-track"));
});
