// The mute and Wi-Fi games in Chromium, played with the mouse.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { nativeAnswers } from "../test/shellDouble";
import { closeHarness, openPage, snapshot } from "./harness";
import { holdFrames } from "./pageClock";
import { flashCount, flashShown, row, rowValue } from "./panelPage";

afterAll(closeHarness);

async function demoState(page: Page): Promise<Record<string, unknown> | null> {
  const text = await page.evaluate(() => localStorage.getItem("quibblepad.demo-state"));
  return text ? (JSON.parse(text) as Record<string, unknown>) : null;
}

async function box(page: Page, selector: string) {
  const found = await page.locator(selector).boundingBox();
  if (!found) throw new Error(`${selector} is not shown`);
  return found;
}

const centre = (b: { x: number; y: number; width: number; height: number }) => ({
  x: b.x + b.width / 2,
  y: b.y + b.height / 2,
});

// Waits until the element's transform is the same two frames running.
async function atRest(page: Page, selector: string) {
  await page.waitForFunction(
    (wanted) => {
      const element = document.querySelector<HTMLElement | SVGElement>(wanted);
      const w = window as unknown as { __lastTransform?: Record<string, string | null> };
      w.__lastTransform ??= {};
      const now = element?.getAttribute("transform") ?? element?.style.transform ?? null;
      const still = now !== null && now === w.__lastTransform[wanted];
      w.__lastTransform[wanted] = now;
      return still;
    },
    selector,
    { polling: "raf" },
  );
}

describe("Catch it", () => {
  async function openRunaway(query: string, options = {}, muteRow = "off") {
    const opened = await openPage(query, options);
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Mute")).toBe(muteRow);
    await row(page, "Mute").click();
    await page.locator(".runaway-button").waitFor();
    return opened;
  }

  const dodges = async (page: Page) => Number((await page.locator(".runaway-count").textContent())!.split(" ")[0] || 0);

  // Moves the mouse onto the resting button and waits for it to dodge.
  async function chase(page: Page) {
    await atRest(page, ".runaway-button");
    const before = await dodges(page);
    const at = centre(await box(page, ".runaway-button"));
    await page.mouse.move(at.x, at.y, { steps: 6 });
    await expect.poll(() => dodges(page)).toBeGreaterThan(before);
  }

  it("runs from the pointer inside the stage, and Escape leaves mute as it was", async () => {
    const opened = await openRunaway("?game=mute.runaway");
    const { page } = opened;
    expect(await page.locator(".game-hint").textContent()).toContain("Catch the button to mute / unmute");
    const button = page.getByRole("button", { name: /^MUTE\. This button cannot be pressed/ });
    await expect.poll(() => button.evaluate((e) => e === document.activeElement)).toBe(true);
    expect(await page.locator(".runaway-count").textContent()).toBe("");
    await snapshot(page, "runaway-start");
    for (let i = 0; i < 6; i++) await chase(page);
    await snapshot(page, "runaway-fled");
    expect(await dodges(page)).toBeGreaterThanOrEqual(6);
    // Where it rests now, it is placed 10 px or more inside the stage. The
    // placement is read from its translation, not its box: the tilt it keeps
    // while its spring still moves would widen the box by a fraction of a pixel.
    await atRest(page, ".runaway-button");
    const placed = await page.locator(".runaway-button").evaluate((el) => {
      const button = el as HTMLElement;
      const [, x, y] = /translate\(([-\d.]+)px, ([-\d.]+)px\)/.exec(button.style.transform)!;
      const stage = button.closest(".game-stage")!;
      return {
        left: Number(x),
        top: Number(y),
        right: stage.clientWidth - Number(x) - button.offsetWidth,
        bottom: stage.clientHeight - Number(y) - button.offsetHeight,
      };
    });
    for (const [edge, gap] of Object.entries(placed)) expect(gap, edge).toBeGreaterThanOrEqual(10);
    const spot = await box(page, ".runaway-button");
    // Clicking where it is and pressing its keys do nothing.
    const at = centre(spot);
    await page.mouse.click(at.x, at.y);
    await button.focus();
    await page.keyboard.press("Enter");
    await page.keyboard.press("Space");
    expect(await page.locator(".runaway").count()).toBe(1);
    await page.keyboard.press("Escape");
    await row(page, "Mute").waitFor();
    expect(await page.locator(".result-flash").count()).toBe(0);
    expect(await rowValue(page, "Mute")).toBe("off");
    expect((await demoState(page))?.muted ?? false).toBe(false);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it.each([
    [false, "off", "MUTE"],
    [true, "on", "UNMUTE"],
  ])("inside the shell with mute %s (row %s) it says %s and sends no mute command", async (muted, shown, label) => {
    const opened = await openRunaway(
      "?game=mute.runaway",
      { shellDouble: { answers: nativeAnswers({ muted }) } },
      shown,
    );
    const { page } = opened;
    expect((await page.locator(".runaway-face").textContent())!.trim()).toBe(label);
    await chase(page);
    await page.getByRole("button", { name: "Back to panel" }).click();
    await row(page, "Mute").waitFor();
    expect(await rowValue(page, "Mute")).toBe(shown);
    const record = await opened.shell();
    expect(record.calls.map((c) => c.cmd)).not.toContain("set_muted");
    expect(record.calls.map((c) => c.cmd)).not.toContain("hide_panel");
    await opened.close();
  });
});

describe("Plug it in", () => {
  // The plug's centre in page coordinates, from its drawn transform.
  async function plugCentre(page: Page) {
    const svg = await box(page, ".plug-svg");
    const transform = (await page.locator(".plug-svg > g:last-of-type").getAttribute("transform"))!;
    const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(transform)!;
    return { x: svg.x + Number(x), y: svg.y + Number(y) };
  }

  async function status(page: Page) {
    return (await page.locator(".plug-status").textContent())!.trim();
  }

  it("switches the demonstration Wi-Fi off by pulling and on by plugging in", async () => {
    const opened = await openPage("?game=wifi.plug");
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Wi-Fi")).toBe("on");

    // Wi-Fi on: the plug sits in the socket; pull it 160 px to the left.
    const flashesBefore = await flashCount(page);
    await row(page, "Wi-Fi").click();
    await page.locator(".plug-grab").waitFor();
    expect(await page.locator(".game-hint").textContent()).toContain("Unplug your wifi");
    // The game draws its first status once mounted, a moment after its parts appear.
    await expect.poll(() => status(page)).toBe("connected");
    await snapshot(page, "plug-seated");
    const seated = await plugCentre(page);
    await page.mouse.move(seated.x, seated.y);
    await page.mouse.down();
    await page.mouse.move(seated.x - 100, seated.y, { steps: 8 });
    await snapshot(page, "plug-pulling");
    await page.mouse.move(seated.x - 160, seated.y, { steps: 6 });
    await expect.poll(() => status(page)).toBe("disconnected");
    await page.mouse.up();
    expect((await flashShown(page, flashesBefore)).value).toBe("Off");
    await expect.poll(() => rowValue(page, "Wi-Fi")).toBe("off");
    expect((await demoState(page))?.wifi).toBe(false);

    // Wi-Fi off: three inserts are thrown back, the fourth holds.
    const flashesBeforeInserts = await flashCount(page);
    await row(page, "Wi-Fi").click();
    await page.locator(".plug-grab").waitFor();
    expect(await page.locator(".game-hint").textContent()).toContain("Plug in your wifi");
    await expect.poll(() => status(page)).toBe("no connection");
    await snapshot(page, "plug-loose");
    const taunts: string[] = [];
    for (let insert = 1; insert <= 4; insert++) {
      await atRest(page, ".plug-svg > g:last-of-type");
      const from = await plugCentre(page);
      const socket = await box(page, ".plug-socket-body");
      // The spring carries the plug and the taunt lasts on the page's time:
      // the test drives that clock, so slow frames on a loaded machine change nothing.
      const clock = await holdFrames(page);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(socket.x - 16, centre(socket).y, { steps: 10 });
      await clock.runUntil(async () => (await status(page)) !== "no connection", 3000);
      if (insert === 2) await snapshot(page, "plug-thrown-back");
      taunts.push(await status(page));
      await page.mouse.up();
      if (insert < 4) await clock.runUntil(async () => (await status(page)) === "no connection", 3000);
      await clock.release();
    }
    expect(taunts).toEqual(["wrong way up", "other way", "not like that", "connected"]);
    await snapshot(page, "plug-connected");
    expect((await flashShown(page, flashesBeforeInserts)).value).toBe("On");
    await expect.poll(() => rowValue(page, "Wi-Fi")).toBe("on");
    expect((await demoState(page))?.wifi).toBe(true);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});
