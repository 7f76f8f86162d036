// A game dealt while its view's chunk is still on its way: the page server
// holds Force Quit's chunk back, and the panel must show the stage, the
// game's head line and "reading memory" all the same, drawn and faded in,
// until the chunk arrives and the game takes over.
import { afterAll, expect, it } from "vitest";
import { nativeAnswers } from "../test/shellDouble";
import { editorApp, memoryRow, notesApp } from "./forceQuitPlay";
import { closeHarness, colourAt, holdRequests, openPage, type Screenshot } from "./harness";
import { lightness } from "./png";

afterAll(closeHarness);

// The lightness of the darkest pixel inside a box of the viewport.
function darkestIn(shot: Screenshot, box: { x: number; y: number; width: number; height: number }): number {
  let darkest = 255;
  for (let y = box.y; y < box.y + box.height; y += 0.5) {
    for (let x = box.x; x < box.x + box.width; x += 0.5) darkest = Math.min(darkest, lightness(colourAt(shot, x, y)));
  }
  return darkest;
}

it("shows Force Quit's stage and loading state while its chunk is held back", async () => {
  const release = await holdRequests(/\/ForceQuitGame-[^/]+\.js$/);
  try {
    const answers = {
      ...nativeAnswers({ memory: { used: 9 * 2 ** 30, total: 16 * 2 ** 30 } }),
      list_apps: { result: [editorApp, notesApp] },
    };
    const opened = await openPage("?game=memory.forcequit", {
      viewport: { width: 800, height: 760 },
      shellDouble: { answers },
    });
    const { page } = opened;
    await expect.poll(() => memoryRow(page).locator(".setting-value").textContent()).toBe("9.0 GB");
    await memoryRow(page).click();

    // Faded in: nothing between the card and the loading text is see-through.
    await page.waitForFunction(() => {
      const text = document.querySelector(".game-stage .game-loading-text");
      if (!text) return false;
      for (let at: Element | null = text; at; at = at.parentElement) {
        if (getComputedStyle(at).opacity !== "1") return false;
      }
      return true;
    });
    expect(await page.locator(".game-setting").textContent()).toBe("Memory");
    expect(await page.getByRole("button", { name: "Back to panel" }).isVisible()).toBe(true);
    expect(await page.locator(".game-loading-head").textContent()).toBe("Memory used 9.0 GB of 16 GB");
    expect(await page.locator(".game-loading-text").textContent()).toBe("reading memory");
    expect(await page.locator(".game-stage").evaluate((e) => e.getBoundingClientRect().height)).toBe(536);
    await expect
      .poll(async () => (await opened.shell()).calls.filter((c) => c.cmd === "fit_panel").at(-1)?.args.width)
      .toBe(760);
    // The view has not come: the chunk is still held.
    expect(await page.locator(".forcequit").count()).toBe(0);

    // And the texts are on the screen, not only in the document.
    const shot = await opened.pixels();
    const stage = (await page.locator(".game-stage").boundingBox())!;
    const paper = lightness(colourAt(shot, stage.x + 8, stage.y + stage.height - 8));
    for (const selector of [".game-loading-head span", ".game-loading-text"]) {
      const box = await page.locator(selector).evaluate((e) => {
        const range = document.createRange();
        range.selectNodeContents(e);
        const { x, y, width, height } = range.getBoundingClientRect();
        return { x, y, width, height };
      });
      expect(box.width, selector).toBeGreaterThan(20);
      expect(paper - darkestIn(shot, box), selector).toBeGreaterThan(60);
    }

    release();
    await page.locator(".forcequit-block").first().waitFor();
    expect(await page.locator(".game-loading").count()).toBe(0);
    expect(await page.locator(".forcequit-head .numerals").textContent()).toBe("Memory used 9.0 GB of 16 GB");
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  } finally {
    release();
  }
});
