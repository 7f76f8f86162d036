// The panel's card around a game: opening and closing fades, the window's
// fitting, Escape at every moment, reduced motion, and a malformed
// capabilities answer.
import { afterAll, describe, expect, it } from "vitest";
import { nativeAnswers } from "../test/shellDouble";
import { closeHarness, openPage, type OpenedPage } from "./harness";

afterAll(closeHarness);

const volumeRow = (opened: OpenedPage) => opened.page.locator(".setting-row", { hasText: "Volume" });

async function fits(opened: OpenedPage): Promise<number[]> {
  return (await opened.shell()).calls
    .filter((call) => call.cmd === "fit_panel")
    .map((call) => (call.args as { height: number }).height);
}

const rootHeight = (opened: OpenedPage) =>
  opened.page.locator(".panel-root").evaluate((root) => Math.ceil(root.getBoundingClientRect().height));

// The rows are back and fully faded in, with no game left on the card.
async function rowsBack(opened: OpenedPage): Promise<void> {
  await opened.page.waitForFunction(() => {
    const list = document.querySelector(".settings-list");
    return (
      list !== null &&
      document.querySelector(".game-stage") === null &&
      getComputedStyle(list.parentElement!).opacity === "1"
    );
  });
}

describe("closing a game", () => {
  it.each([
    ["Escape", async (opened: OpenedPage) => opened.page.keyboard.press("Escape")],
    ["a finish", async (opened: OpenedPage) => opened.page.getByRole("radio", { name: "42", exact: true }).click()],
  ])("after %s the card keeps the game while it fades and the window is fitted once", async (_how, close) => {
    const opened = await openPage("?game=volume.radios", { shellDouble: { answers: nativeAnswers() } });
    await volumeRow(opened).waitFor();
    const rows = await rootHeight(opened);
    await volumeRow(opened).click();
    await opened.page.locator(".radios-list").waitFor();
    const game = await rootHeight(opened);
    expect(game).not.toBe(rows);
    await expect.poll(async () => (await fits(opened)).at(-1)).toBe(game);
    const before = (await fits(opened)).length;
    await close(opened);
    await rowsBack(opened);
    expect((await fits(opened)).slice(before)).toEqual([rows]);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

describe("keyboard focus", () => {
  const focusedIn = (opened: OpenedPage) =>
    opened.page.evaluate(() => ({
      inStage: document.activeElement?.closest(".game-stage") !== null,
      row: document.activeElement?.getAttribute("data-setting") ?? null,
    }));

  it.each([
    ["Escape", async (opened: OpenedPage) => opened.page.keyboard.press("Escape")],
    ["a finish", async (opened: OpenedPage) => opened.page.getByRole("radio", { name: "42", exact: true }).click()],
  ])("goes into the game opened with Enter and back to its row after %s", async (_how, close) => {
    const opened = await openPage("?game=brightness.radios");
    const row = opened.page.locator(".setting-row", { hasText: "Brightness" });
    await row.focus();
    await opened.page.keyboard.press("Enter");
    await opened.page.locator(".radios-list").waitFor();
    expect(await focusedIn(opened)).toEqual({ inStage: true, row: null });
    await close(opened);
    await rowsBack(opened);
    expect(await focusedIn(opened)).toEqual({ inStage: false, row: "brightness" });
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

describe("Escape while the rows fade out", () => {
  it("cancels the game that was just opened, which never shows", async () => {
    const opened = await openPage("?game=volume.radios", { shellDouble: { answers: nativeAnswers() } });
    await volumeRow(opened).waitFor();
    await opened.page.evaluate(() => {
      const seen = { stage: false };
      (window as unknown as { __stageSeen: typeof seen }).__stageSeen = seen;
      new MutationObserver(() => {
        if (document.querySelector(".game-stage")) seen.stage = true;
      }).observe(document.body, { subtree: true, childList: true });
      const row = [...document.querySelectorAll<HTMLElement>(".setting-row")].find((r) =>
        r.textContent?.startsWith("Volume"),
      )!;
      row.click();
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    await rowsBack(opened);
    expect(
      await opened.page.evaluate(() => (window as unknown as { __stageSeen: { stage: boolean } }).__stageSeen.stage),
    ).toBe(false);
    expect((await opened.shell()).calls.map((call) => call.cmd)).not.toContain("hide_panel");
    await opened.close();
  });
});

describe("reduced motion", () => {
  it.each([
    ["reduce", true],
    ["no-preference", false],
  ] as const)("with %s the script fades are instant: %s", async (reducedMotion, instant) => {
    const opened = await openPage("?game=volume.radios", { reducedMotion });
    await volumeRow(opened).waitFor();
    const { page } = opened;
    // Every opacity fade the page starts from here on, with its length: read
    // off the fades themselves, not off the wall clock, which a loaded machine
    // stretches past the length of a fade.
    await page.evaluate(() => {
      const w = window as unknown as { __fades: { rows: boolean; flash: boolean; ms: number }[] };
      w.__fades = [];
      // eslint-disable-next-line @typescript-eslint/unbound-method -- called with apply on each element
      const animate = Element.prototype.animate;
      Element.prototype.animate = function (this: Element, ...args: Parameters<Element["animate"]>) {
        const animation = animate.apply(this, args);
        const effect = animation.effect as KeyframeEffect;
        if (effect.getKeyframes().some((frame) => "opacity" in frame)) {
          w.__fades.push({
            rows: this.querySelector(".settings-list") !== null,
            flash: this.classList.contains("result-flash"),
            ms: Number(effect.getTiming().duration),
          });
        }
        return animation;
      };
    });
    await volumeRow(opened).click();
    await page.locator(".radios-list").waitFor();
    await page.getByRole("radio", { name: "42", exact: true }).click();
    await page.locator(".result-flash").waitFor();
    const fades = await page.evaluate(
      () => (window as unknown as { __fades: { rows: boolean; flash: boolean; ms: number }[] }).__fades,
    );
    const longest = (which: "rows" | "flash") =>
      Math.max(0, ...fades.filter((fade) => fade[which]).map((fade) => fade.ms));
    // The rows' fade-out takes 160 ms, the flash's fade-in 100 ms.
    if (instant) {
      expect(
        fades.every((fade) => fade.ms === 0),
        JSON.stringify(fades),
      ).toBe(true);
    } else {
      expect(longest("rows"), JSON.stringify(fades)).toBe(160);
      expect(longest("flash"), JSON.stringify(fades)).toBe(100);
    }
    await opened.close();
  });
});

describe("a capabilities answer of the wrong shape", () => {
  it.each([
    ["null", null],
    [
      "a record missing a setting",
      { volume: "native", mute: "native", brightness: "native", wifi: "native", network: "native" },
    ],
  ])("%s leaves the panel working, the malformed settings simulated", async (_what, result) => {
    const answers = nativeAnswers({ volume: 35 });
    answers.capabilities = { result };
    const opened = await openPage("", { shellDouble: { answers } });
    const memory = opened.page.locator(".setting-row", { hasText: "Memory" });
    await memory.filter({ hasText: "GB" }).waitFor();
    expect(await memory.locator(".setting-value").getAttribute("data-simulated")).toBe("true");
    expect(opened.pageErrors).toEqual([]);
    expect(opened.console.filter((line) => line.startsWith("error"))).toEqual([]);
    await opened.close();
  });
});
