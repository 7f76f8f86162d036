// Pump in the browser: the handle pushed with the mouse, the valve held, to the commit.
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, snapshot } from "./harness";
import { centreOf, expectCommitted, expectFocusThenEscape, openGame, startingAt } from "./levelGame";
import { holdFrames } from "./pageClock";
import { flashShown, readout } from "./panelPage";

afterAll(closeHarness);

describe("Pump", () => {
  it("adds air for full strokes of the handle, bleeds through the valve, and commits the level at the lock", async () => {
    const opened = await openGame("pump", startingAt(30));
    const { page } = opened;
    const handle = await centreOf(page, ".pump-handle");
    const before = await readout(page);
    // The leak runs on the page's time: the strokes are played on a clock the
    // test drives, so a loaded machine's slow steps leak nothing extra.
    const clock = await holdFrames(page);
    const handleAt = async () => Number(await page.locator(".pump-handle").getAttribute("aria-valuenow"));
    // Four full strokes: down the handle's 68 px travel and back up.
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    let ran = 0;
    for (let i = 0; i < 4; i++) {
      await page.mouse.move(handle.x, handle.y + 70, { steps: 6 });
      ran += await clock.runUntil(async () => (await handleAt()) === 100, 1000);
      await page.mouse.move(handle.x, handle.y, { steps: 6 });
      ran += await clock.runUntil(async () => (await handleAt()) < 26, 1000);
    }
    await snapshot(page, "pump-pumped");
    await page.mouse.up();
    // Four strokes add at least 40 while the leak takes 10 a second.
    const pumped = await readout(page);
    expect(pumped - before).toBeGreaterThan(40 - ran / 100);
    expect(pumped - before).toBeGreaterThan(25);
    const size = await page.locator(".pump-balloon").evaluate((e) => e.getBoundingClientRect().width);
    expect(size).toBeGreaterThan(26 + (pumped - 10) * 0.66);
    // Bleed a little off, then let it settle.
    const valve = await centreOf(page, ".pump-valve");
    await page.mouse.move(valve.x, valve.y);
    await page.mouse.down();
    await clock.runUntil(async () => (await readout(page)) <= pumped - 10, 1000);
    await page.mouse.up();
    await clock.release();
    const { value } = await flashShown(page);
    const committed = Number(value.slice(0, -1));
    expect(committed).toBeLessThanOrEqual(pumped - 10);
    await expectCommitted(page, committed);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("takes the focus inside the stage, and Escape leaves it without a change", () =>
    expectFocusThenEscape("pump", ".pump-handle"));
});
