// The settings and welcome windows and the promotion card in a browser, on
// the demonstration backend. No request leaves the page: the harness answers
// the maker's service and records what was sent and opened.
import { afterAll, describe, expect, it } from "vitest";
import {
  closeHarness,
  colourAt,
  computedStyle,
  engine,
  openPage,
  snapshot,
  type OpenedPage,
  type OutsideRecord,
} from "./harness";
import { holdFrames } from "./pageClock";
import { lightness } from "./png";

afterAll(closeHarness);

const statsPath = "/ingest/i/v0/e/";
const signupPath = "/api/subscribe";
const answers = { [statsPath]: { status: 200 }, [signupPath]: { status: 200 } };

interface SentEvent {
  event: string;
  properties: Record<string, unknown>;
}

function eventsOf(record: OutsideRecord): SentEvent[] {
  return record.requests
    .filter((request) => new URL(request.url).pathname === statsPath)
    .map((request) => JSON.parse(request.body ?? "{}") as SentEvent);
}

// Asks the page again after each answer until `check` holds.
async function untilOutside(opened: OpenedPage, check: (record: OutsideRecord) => boolean): Promise<OutsideRecord> {
  for (;;) {
    const record = await opened.outside();
    if (check(record)) return record;
  }
}

async function untilEvent(opened: OpenedPage, name: string): Promise<SentEvent> {
  const record = await untilOutside(opened, (r) => eventsOf(r).some((e) => e.event === name));
  return eventsOf(record).find((e) => e.event === name)!;
}

async function storedSettings(opened: OpenedPage): Promise<string | null> {
  return opened.page.evaluate(() => localStorage.getItem("settings"));
}

describe("the settings window", () => {
  it("shows its sections and writes each switch into the settings envelope", async () => {
    const opened = await openPage("?window=settings", { outside: { answers } });
    const { page } = opened;
    await page.locator(".settings").waitFor();
    expect(await page.locator(".settings-section-title").allTextContents()).toEqual([
      "Behaviour",
      "Accessibility",
      "Games",
      "About",
      "More from Cobbleway",
    ]);
    await page.getByRole("switch", { name: /^Interaction sounds/ }).click();
    await page.getByRole("switch", { name: /^Share recommendations stats/ }).click();
    await page.getByRole("switch", { name: /^Launch at login/ }).click();
    await page.locator('.settings-launch[data-busy="false"] [aria-checked="true"]').waitFor();
    expect(await storedSettings(opened)).toBe(
      '{"state":{"soundsEnabled":true,"randomizeGames":true,"gameWeights":{},"launchAtLogin":true,"shareStats":false},"version":0}',
    );
    const view = await untilEvent(opened, "promo_view");
    expect(view.properties).toMatchObject({ surface: "app_settings", milestone: "settings" });
    await snapshot(page, "settings-top");
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("opens the games list, turns a group off in one write and keeps the last games locked", async () => {
    const opened = await openPage("?window=settings", { outside: { answers } });
    const { page } = opened;
    const disclosure = page.getByRole("button", { name: "Games" });
    await disclosure.click();
    expect(await disclosure.getAttribute("aria-expanded")).toBe("true");
    await page.locator(".settings-note", { hasText: "pick your poisons" }).waitFor();
    await page.locator(".game-weights .settings-row").first().waitFor();
    const plug = page.getByRole("switch", { name: /^Plug it in/ });
    expect(await plug.getAttribute("data-locked")).toBe("true");
    expect(await plug.getAttribute("title")).toBe("Each setting keeps at least one game.");
    await page.getByRole("switch", { name: /^Radio buttons/ }).click();
    expect(JSON.parse((await storedSettings(opened)) ?? "{}").state.gameWeights).toEqual({
      "volume.radios": 0,
      "brightness.radios": 0,
    });
    await snapshot(page, "settings-games");
    await disclosure.click();
    await page.locator(".settings-note").waitFor({ state: "detached" });
    expect(await page.locator(".game-weights").count()).toBe(0);
    await opened.close();
  });

  it("opens the maker's pages in a new tab and resets the settings", async () => {
    const opened = await openPage("?window=settings", {
      outside: { answers },
      localStorage: {
        settings:
          '{"state":{"soundsEnabled":true,"randomizeGames":false,"gameWeights":{"volume.radios":0},"launchAtLogin":true,"shareStats":true},"version":0}',
      },
    });
    const { page } = opened;
    await page.getByRole("button", { name: "Feedback form" }).click();
    await page.getByRole("button", { name: "Reset all settings" }).click();
    await page.locator('[role="switch"][aria-checked="false"]', { hasText: "Launch at login" }).waitFor();
    expect(await storedSettings(opened)).toBe(
      '{"state":{"soundsEnabled":false,"randomizeGames":true,"gameWeights":{},"launchAtLogin":false,"shareStats":true},"version":0}',
    );
    const record = await opened.outside();
    expect(record.opened).toEqual([
      {
        url: "https://quibblepad.example/feedback?source=quibblepad&from=https%3A%2F%2Fquibblepad.example%2Fquibblepad",
        target: "_blank",
        features: "noopener,noreferrer",
      },
    ]);
    await opened.close();
  });
});

describe("the settings window's styles", () => {
  it.each([
    ["no-preference", "0.12s, 0.12s"],
    ["reduce", "0s"],
  ] as const)(
    "with %s motion the tiles change in %s; the strip stays on top and locked switches fade",
    async (motion, tiles) => {
      const opened = await openPage("?window=settings", { outside: { answers }, reducedMotion: motion });
      const { page } = opened;
      await page.locator(".promo-tile").first().waitFor();
      expect(await computedStyle(page, ".promo-tile", "transition-duration")).toBe(tiles);
      expect(await computedStyle(page, ".settings-drag", "position")).toBe("sticky");
      expect(await computedStyle(page, ".settings-drag", "height")).toBe("38px");
      await page.getByRole("button", { name: "Games" }).click();
      await page.locator('.settings-row-button[data-locked="true"]').first().waitFor();
      expect(await computedStyle(page, '.settings-row-button[data-locked="true"] .switch', "opacity")).toBe("0.4");
      await opened.close();
    },
  );
});

describe(`the settings window as drawn in ${engine}`, () => {
  const schemes = [
    ["light", { paper: 255, hover: 0xf2 }],
    ["dark", { paper: 10, hover: 0x1c }],
  ] as const;

  // Two rendered frames after the last change, so the screenshot shows it.
  const framesDrawn = (opened: OpenedPage) =>
    opened.page.evaluate(
      () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
    );

  async function settingsWithGames(scheme: "light" | "dark"): Promise<OpenedPage> {
    // Reduced motion: the hover backgrounds change at once.
    const opened = await openPage("?window=settings", {
      outside: { answers },
      colorScheme: scheme,
      reducedMotion: "reduce",
    });
    await opened.page.getByRole("button", { name: "Games" }).click();
    await opened.page.locator('.settings-row-button[data-locked="true"]').first().waitFor();
    return opened;
  }

  it.each(schemes)(
    "%s: scrolled, the drag strip stays on top in paper and covers what slides under it",
    async (scheme, tone) => {
      const opened = await settingsWithGames(scheme);
      const { page } = opened;
      const scrolled = await page.locator(".settings").evaluate((view) => {
        view.scrollTop = 30;
        return view.scrollTop;
      });
      expect(scrolled).toBe(30);
      await framesDrawn(opened);
      const strip = (await page.locator(".settings-drag").boundingBox())!;
      const title = (await page.locator(".settings-title").boundingBox())!;
      expect(strip.y).toBe(0);
      // The title now lies under the strip.
      expect(title.y).toBeLessThan(strip.y + strip.height);
      expect(title.y + title.height).toBeGreaterThan(strip.y);
      const shot = await opened.pixels();
      let inked = 0;
      // Clear of the right edge, where WebKitGTK draws its scroll indicator
      // over the page.
      for (let y = Math.ceil(strip.y); y < strip.y + strip.height; y++) {
        for (let x = Math.ceil(strip.x); x < strip.x + strip.width - 16; x++) {
          if (Math.abs(lightness(colourAt(shot, x, y)) - tone.paper) > 8) inked++;
        }
      }
      expect(inked, "pixels of the strip that are not paper").toBe(0);
      await opened.close();
    },
  );

  it.each(schemes)(
    "%s: a hovered game switch takes the hover background, a locked one does not",
    async (scheme, tone) => {
      const opened = await settingsWithGames(scheme);
      const { page } = opened;
      // Left of the label, inside the row's own padding.
      const hoveredAt = async (selector: string): Promise<number> => {
        const switchRow = page.locator(selector).first();
        await switchRow.scrollIntoViewIfNeeded();
        const at = (await switchRow.boundingBox())!;
        await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
        await page.locator(`${selector}:hover`).waitFor();
        await framesDrawn(opened);
        const again = (await switchRow.boundingBox())!;
        return lightness(colourAt(await opened.pixels(), again.x + 3, again.y + again.height / 2));
      };
      const open = await hoveredAt('.game-weights .settings-row-button:not([data-locked="true"])');
      const locked = await hoveredAt('.game-weights .settings-row-button[data-locked="true"]');
      expect(Math.abs(open - tone.hover), `hovered open switch ${open}`).toBeLessThan(4);
      expect(Math.abs(locked - tone.paper), `hovered locked switch ${locked}`).toBeLessThan(4);
      await opened.close();
    },
  );
});

describe("the welcome window", () => {
  it("draws the menu bar, remembers it was seen, and signs up after refusing a bad address", async () => {
    const opened = await openPage("?window=welcome", {
      outside: { answers: { ...answers, [signupPath]: { status: 200, hold: true } } },
    });
    const { page } = opened;
    await page.locator(".welcome-popover").waitFor();
    expect(await page.locator(".welcome-row-label").allTextContents()).toEqual([
      "Volume",
      "Mute",
      "Brightness",
      "Wi-Fi",
    ]);
    expect(await page.locator(".welcome-row-value").allTextContents()).toEqual(["6", "off", "89", "on"]);
    // The popover hangs centred under the live slot.
    const slot = (await page.locator(".welcome-slot-live").boundingBox())!;
    const popover = (await page.locator(".welcome-popover").boundingBox())!;
    expect(Math.abs(slot.x + slot.width / 2 - (popover.x + popover.width / 2))).toBeLessThan(1);
    expect(popover.y - (slot.y + slot.height)).toBeCloseTo(10, 0);
    await page.waitForFunction(() => localStorage.getItem("welcomeSeen") === "true");
    await snapshot(page, "welcome");

    await page.getByRole("button", { name: "sign up for new releases" }).click();
    const field = page.getByRole("textbox", { name: "Email address" });
    await field.fill("not-an-address");
    await page.getByRole("button", { name: "keep me posted" }).click();
    expect(await page.getByRole("alert").textContent()).toBe("that doesn't look like an email");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("welcome-email");

    await field.fill("  Me@Example.COM ");
    await page.getByRole("button", { name: "keep me posted" }).click();
    await page.getByRole("button", { name: "sending" }).waitFor();
    expect(await field.isDisabled()).toBe(true);
    await opened.releaseOutside();
    await page.locator(".welcome-said", { hasText: "you're on the list." }).waitFor();
    const signups = (await opened.outside()).requests.filter((r) => new URL(r.url).pathname === signupPath);
    expect(signups).toEqual([
      {
        url: "https://quibblepad.example/api/subscribe",
        method: "POST",
        contentType: "application/json",
        body: '{"email":"me@example.com","source":"quibblepad-app"}',
      },
    ]);
    await page.getByRole("button", { name: "back" }).click();
    await page.getByRole("button", { name: "Share Quibblepad" }).waitFor();
    await opened.close();
  });

  it("copies the product page when the browser cannot share, with the mark for 1.5 s", async () => {
    const opened = await openPage("?window=welcome", { outside: { answers } });
    const { page } = opened;
    const button = page.getByRole("button", { name: "Share Quibblepad" });
    await button.waitFor();
    await page.evaluate(() => {
      const copies: string[] = [];
      (window as unknown as { copies: string[] }).copies = copies;
      Object.defineProperty(navigator, "share", { value: undefined, configurable: true });
      Object.defineProperty(navigator, "clipboard", {
        value: { writeText: async (text: string) => void copies.push(text) },
        configurable: true,
      });
    });
    // The mark's time is counted on the page's held clock, whatever the machine's load.
    const clock = await holdFrames(page, { timeouts: true });
    const copied = page.locator('[data-role="share"][data-copied="true"]', { hasText: "copied" });
    await button.click();
    await copied.waitFor();
    await snapshot(page, "welcome-copied");
    await clock.run(1483);
    expect(await copied.count()).toBe(1);
    await clock.run(33);
    await copied.waitFor({ state: "detached" });
    await clock.release();
    expect(await page.evaluate(() => (window as unknown as { copies: string[] }).copies)).toEqual([
      "https://quibblepad.example/quibblepad",
    ]);
    await opened.close();
  });
});

// The welcome window as the shell makes it; the view does not scroll.
const welcomeWindow = { width: 760, height: 646 };

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface WelcomeLayout {
  viewport: { width: number; height: number };
  documentHeight: number;
  viewHeight: number;
  tiles: Box[];
  tip: Box;
  tipText: Box;
}

// Measured once the fonts are in and two frames have been drawn.
function measureWelcome(): Promise<WelcomeLayout> {
  const boxOf = (rect: DOMRect): Box => ({ x: rect.x, y: rect.y, width: rect.width, height: rect.height });
  return document.fonts.ready
    .then(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))))
    .then(() => {
      const tip = document.querySelector(".welcome-tip")!;
      const text = document.createRange();
      text.selectNodeContents(tip);
      return {
        viewport: { width: window.innerWidth, height: window.innerHeight },
        documentHeight: document.documentElement.scrollHeight,
        viewHeight: document.querySelector(".welcome")!.scrollHeight,
        tiles: [...document.querySelectorAll(".welcome-actions .promo-tile")].map((tile) =>
          boxOf(tile.getBoundingClientRect()),
        ),
        tip: boxOf(tip.getBoundingClientRect()),
        tipText: boxOf(text.getBoundingClientRect()),
      };
    });
}

describe(`the welcome window at its size in ${engine}`, () => {
  it("fits without scrolling: every tile and the support link lie inside the window", async () => {
    const opened = await openPage("?window=welcome", { outside: { answers }, viewport: welcomeWindow });
    const { page } = opened;
    await page.locator(".welcome-actions .promo-tile").first().waitFor();
    const layout = await page.evaluate(measureWelcome);
    expect(layout.viewport).toEqual(welcomeWindow);
    // The view clips what does not fit, so its own height tells.
    expect(layout.viewHeight, "the welcome view's content height").toBeLessThanOrEqual(welcomeWindow.height);
    expect(layout.documentHeight).toBeLessThanOrEqual(welcomeWindow.height);
    expect(layout.tiles).toHaveLength(4);
    const boxes = [
      ...layout.tiles.map((tile, i) => [`tile ${i + 1}`, tile] as const),
      ["support link", layout.tip] as const,
    ];
    for (const [name, box] of boxes) {
      expect(box.x, `${name} left`).toBeGreaterThanOrEqual(0);
      expect(box.y, `${name} top`).toBeGreaterThanOrEqual(0);
      expect(box.x + box.width, `${name} right`).toBeLessThanOrEqual(welcomeWindow.width);
      expect(box.y + box.height, `${name} bottom`).toBeLessThanOrEqual(welcomeWindow.height);
    }
    await snapshot(page, "welcome-fit");
    await opened.close();
  });

  it("paints the support link's text in ink inside the window", async () => {
    const opened = await openPage("?window=welcome", { outside: { answers }, viewport: welcomeWindow });
    const { page } = opened;
    await page.locator(".welcome-actions .promo-tile").first().waitFor();
    const { tipText } = await page.evaluate(measureWelcome);
    const shot = await opened.pixels();
    // Only the part of the text's box that the screenshot holds counts: a
    // link pushed below the window paints nothing there.
    const bottom = Math.min(tipText.y + tipText.height, shot.height / shot.scale);
    let ink = 0;
    let all = 0;
    for (let y = Math.ceil(tipText.y); y < tipText.y + tipText.height; y++) {
      for (let x = Math.ceil(tipText.x); x < tipText.x + tipText.width; x++) {
        all++;
        if (y < bottom && lightness(colourAt(shot, x, y)) < 96) ink++;
      }
    }
    expect(all, "the link's text has a box").toBeGreaterThan(1000);
    expect(ink / all, `${ink} of ${all} pixels of the link's text in ink`).toBeGreaterThan(0.06);
    await opened.close();
  });
});

describe("the promotion card", () => {
  // WebKit, the shell's engine, is no Chrome: the chrome-only product drops out.
  const chromeFamily = engine === "chromium";
  async function finishFifthGame(settings?: string): Promise<OpenedPage> {
    const opened = await openPage("?game=volume.change", {
      outside: { answers },
      localStorage: {
        progress: '{"state":{"completed":4,"promoShown":{}},"version":0}',
        ...(settings ? { settings } : {}),
      },
    });
    const { page } = opened;
    await page.locator(".setting-row", { hasText: "Volume" }).click();
    await page.getByRole("button", { name: "Change the volume to an unpredictable value" }).click();
    await page.locator(".promo").waitFor();
    return opened;
  }

  it("follows the fifth finished game, counts its view, a click and Not now", async () => {
    const opened = await finishFifthGame();
    const { page } = opened;
    const view = await untilEvent(opened, "promo_view");
    expect(view.properties).toMatchObject({
      surface: "app_result_flash",
      milestone: "settings_5",
      cards: chromeFamily
        ? ["pebblecast", "latchwise", "fern_step", "line_waiter"]
        : ["pebblecast", "fern_step", "line_waiter", "cobbleway"],
    });
    await snapshot(page, "panel-promo");
    await page.locator(".promo-tile", { hasText: "Linewaiter" }).click();
    const click = await untilEvent(opened, "promo_click");
    expect(click.properties).toMatchObject({
      destination_product: "line_waiter",
      position: chromeFamily ? 4 : 3,
      platform_match: true,
    });
    const [open] = (await opened.outside()).opened;
    expect(new URL(open.url).searchParams.get("source_surface")).toBe("app_result_flash");
    await page.getByRole("button", { name: "Not now" }).click();
    const dismissed = await untilEvent(opened, "promo_dismissed");
    expect(dismissed.properties).toMatchObject({ surface: "app_result_flash", clicked_before_dismiss: true });
    await page.locator(".settings-list").waitFor();
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("progress")))!).state.promoShown).toHaveProperty(
      "5",
    );
    await opened.close();
  });

  it("sends no statistics while they are switched off", async () => {
    const opened = await finishFifthGame(
      '{"state":{"soundsEnabled":false,"randomizeGames":true,"gameWeights":{},"launchAtLogin":false,"shareStats":false},"version":0}',
    );
    const { page } = opened;
    await page.locator(".promo-tile", { hasText: "Pebblecast" }).click();
    await page.getByRole("button", { name: "Not now" }).click();
    await page.locator(".settings-list").waitFor();
    const record = await opened.outside();
    expect(record.opened).toHaveLength(1);
    expect(record.requests).toEqual([]);
    await opened.close();
  });
});
