// Go fishing in Chromium on the demonstration backend: catching, the password
// rules of the demonstration networks, and the joined name on the panel.
// With QP_SHOTS set to a folder, screenshots of the pond and the card land there.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { difficultyTable } from "../src/games/difficulty";
import { fishHalfLength, lungeReach, sceneGeometry } from "../src/games/fishing/fishingMath";
import { closeHarness, openPage, pageTimePasses } from "./harness";
import { frameMs, holdFrames } from "./pageClock";
import { flashShown } from "./panelPage";

afterAll(closeHarness);

const shots = process.env.QP_SHOTS;
if (shots) mkdirSync(shots, { recursive: true });
async function shot(page: Page, name: string) {
  if (shots) await page.screenshot({ path: join(shots, `fishing-${name}.png`) });
}

const networkRow = (page: Page) => page.getByRole("button", { name: /^Network,/ });
const phase = (page: Page) => page.locator(".fishing").getAttribute("data-phase");

async function openPond(reducedMotion: "reduce" | "no-preference", randomSeed?: number) {
  const opened = await openPage("?game=network.fishing", { reducedMotion, randomSeed });
  const { page } = opened;
  await expect.poll(() => networkRow(page).locator(".setting-value").textContent()).toBe("Home");
  await networkRow(page).click();
  await expect.poll(() => phase(page)).toBe("fishing");
  return opened;
}

// The stage-relative depth of the hook and of every free fish, read from the drawing.
function pondState(page: Page) {
  return page.evaluate(() => {
    const y = (element: Element | null) => {
      const match = /translate\((-?[\d.]+) (-?[\d.]+)\)/.exec(element?.getAttribute("transform") ?? "");
      return match ? { x: Number(match[1]), y: Number(match[2]) } : { x: NaN, y: NaN };
    };
    const fish = [...document.querySelectorAll("[data-ssid]")].map((group) => ({
      secure: group.getAttribute("data-secure") === "true",
      ...y(group.querySelector(".fishing-fish")),
    }));
    return {
      phase: document.querySelector(".fishing")?.getAttribute("data-phase"),
      hook: y(document.querySelector(".fishing-hook")),
      fish,
    };
  });
}

async function pressAt(page: Page) {
  const box = (await page.locator(".fishing").boundingBox())!;
  await page.mouse.move(box.x + 40, box.y + 30);
}

// Holds the pointer on the pond until a fish is on the card.
async function holdUntilAsked(page: Page) {
  await pressAt(page);
  await page.mouse.down();
  await expect.poll(() => phase(page)).toBe("asking");
  await page.mouse.up();
}

// Keeps the hook at an open fish's depth, below every secured fish, until one
// bites. The hook is steered on a clock the test drives, a frame a step: on
// the wall clock a loaded machine's late presses would let it overshoot. The
// fish start where chance puts them, and a secured fish lunges at a hook that
// comes within its lunge radius of depth while near across: the line is cast,
// or goes down into that band, only while the fish is away from the hook's
// column. A fish beyond lunging reach that swims away from the column is away
// too: it turns only at the pond's edge. A hook already in the water in the
// band or below it goes on down, since letting go would raise it back through.
async function fishOpen(page: Page) {
  await pressAt(page);
  const clock = await holdFrames(page);
  const radius = difficultyTable.fishLungeRadius;
  const reach = lungeReach * radius + fishHalfLength;
  const { inWaterBelow } = sceneGeometry(0, 0);
  let down = false;
  let shown = false;
  let before: number[] = [];
  for (let ran = 0; ; ran += frameMs) {
    const state = await pondState(page);
    const leaving = state.fish.map((f, i) => {
      const across = f.x - state.hook.x;
      return Math.abs(across) > lungeReach * radius && Math.sign(f.x - (before[i] ?? f.x)) === Math.sign(across);
    });
    before = state.fish.map((f) => f.x);
    if (state.phase !== "fishing") break;
    expect(ran, "no fish bit in 60 s of the pond's time").toBeLessThan(60_000);
    if (!shown && state.hook.y > 120) {
      shown = true;
      await shot(page, "line-out");
    }
    const target = state.fish.find((f) => !f.secure)!.y;
    const inTheWay = state.fish.some(
      (f, i) =>
        f.secure &&
        Math.abs(f.x - state.hook.x) < reach &&
        !leaving[i] &&
        (state.hook.y <= inWaterBelow || state.hook.y <= f.y - radius) &&
        f.y - radius < target,
    );
    const press = state.hook.y < target && !inTheWay;
    if (press !== down) await (press ? page.mouse.down() : page.mouse.up());
    down = press;
    await clock.run(frameMs);
  }
  if (down) await page.mouse.up();
  await clock.runUntil(async () => (await phase(page)) === "asking", 3000);
  await clock.release();
}

async function joined(page: Page, ssid: string) {
  expect(await flashShown(page)).toEqual({ value: ssid, setting: "Network" });
  await expect.poll(() => networkRow(page).locator(".setting-value").textContent()).toBe(ssid);
}

const openPondSeed = 1;

describe("Go fishing on the demonstration backend", () => {
  it("refuses a short password for a secured network, then joins with a right one", async () => {
    const opened = await openPond("reduce");
    const { page } = opened;
    const names = await page.locator(".fishing-name").allTextContents();
    expect(names.length).toBeGreaterThanOrEqual(4);
    expect(names.length).toBeLessThanOrEqual(5);
    expect(names).not.toContain("Home");
    expect(await page.locator(".fishing").isVisible()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("fishing");
    await shot(page, "pond");
    // Reduced motion: the hook stops at the first secured fish's depth.
    await holdUntilAsked(page);
    const ssid = (await page.locator(".fishing-ssid").textContent())!;
    expect(
      await page
        .locator("[data-ssid]")
        .evaluateAll(
          (all, name) => all.find((g) => g.getAttribute("data-ssid") === name)?.getAttribute("data-secure"),
          ssid,
        ),
    ).toBe("true");
    await shot(page, "asking");
    await page.getByRole("button", { name: "Yes" }).click();
    const field = page.getByLabel(`Password for ${ssid}`);
    await expect.poll(() => field.evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.type("seven 7");
    await shot(page, "password");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".fishing-question").textContent()).toBe("It got away.");
    await shot(page, "escaped");
    await expect.poll(() => phase(page)).toBe("fishing");
    expect(await page.locator(".fishing-card").count()).toBe(0);

    await holdUntilAsked(page);
    const again = (await page.locator(".fishing-ssid").textContent())!;
    await page.getByRole("button", { name: "Yes" }).click();
    await page.getByLabel(`Password for ${again}`).fill("eight888");
    await page.getByRole("button", { name: "Join" }).click();
    await expect.poll(() => page.getByRole("button", { name: "Joining" }).count()).toBe(1);
    await joined(page, again);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  // Steered a frame per round trip to the page, waiting for a clear column:
  // on a loaded machine that takes minutes, so the hang limit is longer. The
  // pond is stocked from a fixed seed: some layouts chance can deal keep a
  // secured fish beside the open one for longer than the test waits.
  it("joins an open network without a password", { timeout: 600_000 }, async () => {
    const opened = await openPond("no-preference", openPondSeed);
    const { page } = opened;
    await shot(page, "swimming");
    await fishOpen(page);
    await shot(page, "open-asking");
    const ssid = (await page.locator(".fishing-ssid").textContent())!;
    expect(["Airport_Free", "Library Public", "Hotel_Lobby"]).toContain(ssid);
    await page.getByRole("button", { name: "Yes" }).click();
    expect(await page.getByLabel(`Password for ${ssid}`).count()).toBe(0);
    await joined(page, ssid);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("lets a join left with Escape finish on the panel without a result flash", async () => {
    const opened = await openPond("reduce");
    const { page } = opened;
    await holdUntilAsked(page);
    const ssid = (await page.locator(".fishing-ssid").textContent())!;
    await page.getByRole("button", { name: "Yes" }).click();
    await page.getByLabel(`Password for ${ssid}`).fill("eight888");
    // Note any flash from here on, however briefly it shows.
    await page.evaluate(() => {
      const page = window as unknown as { __flashSeen: boolean };
      page.__flashSeen = false;
      new MutationObserver(() => {
        if (document.querySelector(".result-flash")) page.__flashSeen = true;
      }).observe(document.body, { childList: true, subtree: true });
    });
    await page.getByRole("button", { name: "Join" }).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => networkRow(page).locator(".setting-value").textContent()).toBe(ssid);
    // The game would have committed 260 ms after the join; give it twice that
    // of the page's own time.
    await pageTimePasses(page, 520);
    expect(await page.evaluate(() => (window as unknown as { __flashSeen: boolean }).__flashSeen)).toBe(false);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("holds the line with Space and leaves with Escape", async () => {
    const opened = await openPond("reduce");
    const { page } = opened;
    await page.keyboard.down(" ");
    await expect.poll(() => phase(page)).toBe("asking");
    await page.keyboard.up(" ");
    await page.keyboard.press("Escape");
    await networkRow(page).waitFor();
    expect(await networkRow(page).locator(".setting-value").textContent()).toBe("Home");
    await opened.close();
  });
});
