// Launch in the browser: the catapult pulled with the mouse, the ball followed to its rest.
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, engine, snapshot } from "./harness";
import { expectCommitted, expectFocusThenEscape, lastShown, openGame } from "./levelGame";
import { flashShown, readout } from "./panelPage";

afterAll(closeHarness);

describe("Launch", () => {
  // The ball's top left x, from its transform.
  const ballX = (transform: string) => Number(/translate\(([-\d.]+)px/.exec(transform)![1]);

  // WebDriver cannot move the pointer beyond the page's left edge, 16 px
  // left of the field, so WebKit pulls at most 72 px: the longer pulls are
  // tried in Chromium only.
  const pulls = [
    [70, "", "launch-thrown"],
    ...(engine === "chromium"
      ? [
          [100, "", "launch-thrown-far"],
          [150, "too keen", "launch-too-keen"],
        ]
      : []),
  ] as [number, string, string][];

  it.each(pulls)("a pull of %s px (note %j) commits where the ball comes to rest", async (pull, note, shot) => {
    const opened = await openGame("launch");
    const { page } = opened;
    const field = (await page.locator(".launch-field").boundingBox())!;
    await page.mouse.move(field.x + 56, field.y + 100);
    await page.mouse.down();
    await page.mouse.move(field.x + 56 - pull, field.y + 110, { steps: 8 });
    await snapshot(page, `${shot}-pulled`);
    await page.mouse.up();
    if (note) await expect.poll(() => page.locator(".launch-note").textContent()).toBe(note);
    await expect.poll(async () => (await readout(page)) > 0 || note !== "").toBe(true);
    await snapshot(page, shot);
    const { value } = await flashShown(page);
    const restX = ballX((await lastShown(page)).ball);
    const expected = Math.floor(((restX - 10) / (field.width - 34)) * 100 + 0.5);
    expect(value).toBe(`${expected}%`);
    if (note) expect(expected).toBeLessThan(10);
    else expect(expected).toBeGreaterThan(10);
    await expectCommitted(page, expected);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("takes the focus inside the stage, and Escape leaves it without a change", () =>
    expectFocusThenEscape("launch", ".launch-field"));
});
