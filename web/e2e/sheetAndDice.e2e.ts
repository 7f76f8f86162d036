// Answer sheet, Two dice, Dice and Calculate in Chromium on the
// demonstration backend, each played as a user would, to its commit.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, openPage, pageTimePasses, snapshot } from "./harness";
import { frameMs, holdFrames, pageNow } from "./pageClock";
import { firstRefreshShown, flashShown, row, rowValue, startedStage } from "./panelPage";

afterAll(closeHarness);

const bigNumber = async (page: Page) => (await page.locator(".readout-big").textContent())!.trim();

// Opens the forced game from its row and waits for its root element. The
// game starts from the row's value, so that is read once the backend's has
// replaced the store's default.
async function openGame(id: string, root: string, options = {}) {
  const opened = await openPage(`?game=${id}`, options);
  await firstRefreshShown(opened.page);
  const label = id.startsWith("volume.") ? "Volume" : "Brightness";
  const start = Number(await rowValue(opened.page, label));
  await row(opened.page, label).click();
  await startedStage(opened.page).locator(root).waitFor();
  return { ...opened, label, start };
}

describe("Answer sheet", () => {
  // The sheet's geometry for the canvas on the page, as the game lays it out.
  async function sheet(page: Page) {
    const box = (await page.locator("canvas.scantron-form").boundingBox())!;
    const d = (box.width - 8) / 2;
    const f = (d - 17 - 7) / 5;
    const h = (box.height - 25) / 50;
    // The middle of a bubble (row 0..99, bubble 0..4) in canvas px.
    const bubble = (r: number, b: number): [number, number] => [
      (r >= 50 ? d + 8 : 0) + 17 + b * f + (f - 3) / 2,
      21 + ((r % 50) + 0.5) * h,
    ];
    return { box, bubble };
  }

  // What each bubble of the given rows shows, read back from the canvas's pixels.
  async function marksOf(page: Page, rows: number[], b: number): Promise<string[]> {
    const { bubble } = await sheet(page);
    const points = rows.map((r) => bubble(r, b));
    return page.evaluate((at) => {
      const canvas = document.querySelector("canvas.scantron-form") as HTMLCanvasElement;
      const scale = canvas.width / canvas.getBoundingClientRect().width;
      const g = canvas.getContext("2d")!;
      return at.map(([x, y]) => {
        const [red] = g.getImageData(Math.floor(x * scale), Math.floor(y * scale), 1, 1).data;
        if (red < 100) return "dark";
        if (red < 215) return "light";
        return "empty";
      });
    }, points);
  }

  async function strokeDown(page: Page, from: number, to: number, b: number) {
    const { box, bubble } = await sheet(page);
    const [x, y0] = bubble(from, b);
    const [, y1] = bubble(to, b);
    await page.mouse.move(box.x + x, box.y + y0);
    await page.mouse.down();
    // Few, long moves: the game fills in the rows between.
    await page.mouse.move(box.x + x, box.y + y1, { steps: 3 });
    await page.mouse.up();
  }

  it("counts the rows with a dark mark and commits that count after the settle time", async () => {
    const opened = await openGame("volume.scantron", "canvas.scantron-form");
    const { page } = opened;
    expect(await page.locator(".game-stage").evaluate((stage) => stage.contains(document.activeElement))).toBe(true);
    const canvas = page.getByRole("img", { name: "Answer sheet. Fill in one row per percent of volume." });
    expect(await canvas.count()).toBe(0);
    expect(await page.locator("canvas.scantron-form").getAttribute("aria-label")).toBe(
      "Answer sheet. Fill in one row per percent of volume.",
    );
    const { box } = await sheet(page);
    const stage = (await page.locator(".game-stage").boundingBox())!;
    expect([box.width, box.height]).toEqual([stage.width - 16, stage.height - 96]);
    await snapshot(page, "scantron-empty");
    const rows = Array.from({ length: 30 }, (_, i) => i);
    await strokeDown(page, 0, 29, 1);
    const releasedAt = await pageNow(page);
    // Every row crossed took a mark (painted on the sheet's next frames,
    // which a loaded machine delays); only the dark ones count.
    let marks: string[] = [];
    await expect.poll(async () => (marks = await marksOf(page, rows, 1)).every((m) => m !== "empty")).toBe(true);
    await snapshot(page, "scantron-marked");
    expect((await marksOf(page, [30, 31], 1)).every((m) => m === "empty")).toBe(true);
    expect((await marksOf(page, rows, 0)).every((m) => m === "empty")).toBe(true);
    const dark = marks.filter((m) => m === "dark").length;
    expect(dark).toBeGreaterThan(15);
    expect(await bigNumber(page)).toBe(String(dark));
    const flash = await flashShown(page);
    expect((await pageNow(page)) - releasedAt).toBeGreaterThanOrEqual(800 + 160);
    expect(flash).toEqual({ value: `${dark}%`, setting: "Volume" });
    expect(await rowValue(page, "Volume")).toBe(String(dark));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("erases completely and then commits only what is marked afterwards, on the back page too", async () => {
    const opened = await openGame("brightness.scantron", "canvas.scantron-form", { colorScheme: "dark" });
    const { page } = opened;
    await strokeDown(page, 0, 19, 3);
    await page.getByRole("button", { name: "erase completely" }).click();
    expect(await bigNumber(page)).toBe("0");
    await expect.poll(() => marksOf(page, [0, 5, 10, 19], 3)).toEqual(["empty", "empty", "empty", "empty"]);
    // Resting after erasing, longer than the settle time and the commit after
    // it on the page's clocks, commits nothing.
    await pageTimePasses(page, 1200);
    expect(await page.locator(".result-flash").count()).toBe(0);
    await strokeDown(page, 60, 64, 4);
    // The sheet paints on its next frames, which a loaded machine delays.
    let marks: string[] = [];
    await expect
      .poll(async () => (marks = await marksOf(page, [60, 61, 62, 63, 64], 4)).every((m) => m !== "empty"))
      .toBe(true);
    await snapshot(page, "scantron-dark-back");
    const dark = marks.filter((m) => m === "dark").length;
    expect(await flashShown(page)).toEqual({ value: `${dark}%`, setting: "Brightness" });
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

// The 36 values two dice can show.
const diceValues = new Set<number>();
for (let a = 1; a <= 6; a++) for (let b = 1; b <= 6; b++) diceValues.add(10 * a + b);

describe("Two dice", () => {
  const keepButton = (page: Page) => page.getByRole("button", { name: /^keep/ });

  it("rolls and keeps from the keyboard, showing only 11..66, and flashes the kept value", async () => {
    for (const id of ["volume.dicepair", "brightness.dicepair"]) {
      const opened = await openGame(id, ".dicepair");
      const { page, label } = opened;
      expect(await bigNumber(page)).toBe("--");
      expect(await page.locator(".dicepair-range").textContent()).toBe("11 – 66");
      const rollButton = page.getByRole("button", { name: "roll", exact: true });
      // The roll button has the focus when the game opens.
      await expect.poll(() => rollButton.evaluate((e) => e === document.activeElement)).toBe(true);
      expect(await keepButton(page).isDisabled()).toBe(true);
      await page.keyboard.press("Enter");
      expect(await page.locator(".dicepair-die").first().getAttribute("data-rolling")).toBe("true");
      // Watch every value shown while the dice tumble.
      const shown = await page.evaluate(
        () =>
          new Promise<string[]>((done) => {
            const seen: string[] = [];
            const look = () => {
              seen.push(document.querySelector(".dicepair .readout-big")!.textContent);
              if (document.querySelector(".dicepair-die")!.getAttribute("data-rolling") === "false") return done(seen);
              requestAnimationFrame(look);
            };
            look();
          }),
      );
      expect(new Set(shown).size).toBeGreaterThan(1);
      for (const v of shown) expect(diceValues.has(Number(v))).toBe(true);
      await snapshot(page, `dicepair-ready-${label}`);
      const value = Number(await bigNumber(page));
      const faces = await page
        .locator(".dicepair-die")
        .evaluateAll((dice) =>
          dice.map((d) => [d.getAttribute("aria-label"), d.querySelectorAll(".dicepair-pip").length]),
        );
      expect(faces).toEqual([
        [String(Math.floor(value / 10)), Math.floor(value / 10)],
        [String(value % 10), value % 10],
      ]);
      expect((await keepButton(page).textContent())!).toBe(`keep ${value}`);
      // The focus is back on "roll again"; the next stop is keep.
      const again = page.getByRole("button", { name: "roll again" });
      await expect.poll(() => again.evaluate((e) => e === document.activeElement)).toBe(true);
      await page.keyboard.press("Tab");
      expect(await keepButton(page).evaluate((e) => e === document.activeElement)).toBe(true);
      await page.keyboard.press("Enter");
      expect(await flashShown(page)).toEqual({ value: `${value}%`, setting: label });
      expect(await rowValue(page, label)).toBe(String(value));
      expect(opened.pageErrors).toEqual([]);
      await opened.close();
    }
  });

  it("rolls in 200 ms without shaking under reduced motion and shows the note from the sixth roll", async () => {
    const opened = await openGame("volume.dicepair", ".dicepair", { reducedMotion: "reduce" });
    const { page } = opened;
    const again = page.getByRole("button", { name: /^roll/ });
    // The roll runs on frame time: on a held clock its length is the page's
    // time, whatever the machine's load.
    const clock = await holdFrames(page);
    for (let n = 1; n <= 6; n++) {
      expect(await page.locator(".dicepair-note").count()).toBe(0);
      const pressed = await pageNow(page);
      await again.click();
      expect(
        await page
          .locator(".dicepair-die")
          .first()
          .evaluate((d) => getComputedStyle(d).animationName),
      ).toBe("none");
      await clock.run(183);
      expect(await keepButton(page).isEnabled()).toBe(false);
      await clock.runUntil(() => keepButton(page).isEnabled(), 600, frameMs);
      // Page times are sums of frame steps: a thousandth of a millisecond covers their rounding.
      expect((await pageNow(page)) - pressed).toBeGreaterThan(200 - 0.001);
      expect((await pageNow(page)) - pressed).toBeLessThan(200 + 3 * frameMs);
      expect(await again.textContent()).toBe("roll again");
    }
    await clock.release();
    expect(await page.locator(".dicepair-note").textContent()).toBe("the dice do not care what you wanted");
    await snapshot(page, "dicepair-note");
    await again.click();
    expect(await page.locator(".dicepair-note").count()).toBe(0);
    await opened.close();
  });

  it("shakes the dice while they roll", async () => {
    const opened = await openGame("brightness.dicepair", ".dicepair");
    const { page } = opened;
    // On a held clock the roll cannot end before the dice are looked at.
    const clock = await holdFrames(page);
    await page.getByRole("button", { name: "roll", exact: true }).click();
    expect(
      await page
        .locator(".dicepair-die")
        .first()
        .evaluate((d) => getComputedStyle(d).animationName),
    ).toBe("dicepair-shake");
    await clock.release();
    await opened.close();
  });
});

describe("Dice", () => {
  const tiles = (page: Page) => page.locator(".dice-digit").allTextContents();

  // Presses on the tray, shakes the cup along a zigzag and lets go; gives
  // the distance the pointer travelled.
  async function shake(page: Page, moves: number): Promise<number> {
    const tray = (await page.locator(".dice-tray").boundingBox())!;
    let at = { x: tray.x + tray.width / 2, y: tray.y + tray.height / 2 };
    const centre = at;
    let travelled = 0;
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    for (let i = 0; i < moves; i++) {
      const next = { x: centre.x + (i % 2 ? 40 : -40), y: centre.y + (i % 3) * 8 };
      travelled += Math.hypot(next.x - at.x, next.y - at.y);
      at = next;
      await page.mouse.move(at.x, at.y, { steps: 2 });
    }
    await page.mouse.up();
    return travelled;
  }

  it("shakes, rolls and keeps a number 0..99, which becomes the volume", async () => {
    const opened = await openGame("volume.dice", ".dice");
    const { page, start } = opened;
    const startDigits = String(Math.min(start, 99)).padStart(2, "0").split("");
    expect(await tiles(page)).toEqual(startDigits);
    expect(await page.locator(".dice .legend").first().textContent()).toBe("shake the cup");
    expect(await page.getByRole("button", { name: "keep" }).count()).toBe(0);
    await snapshot(page, "dice-idle");
    // The roll runs on frame time: on a held clock its length is the page's
    // time, whatever the machine's load. Record, frame by frame, how many
    // tiles are locked until keep shows; also note the release on the page's
    // clock.
    const clock = await holdFrames(page);
    await page.evaluate(() => {
      const w = window as unknown as { __locks: number[]; __released: number };
      w.__locks = [];
      window.addEventListener("pointerup", () => (w.__released = performance.now()), { capture: true, once: true });
      const look = () => {
        w.__locks.push(document.querySelectorAll('.dice-tile[data-locked="true"]').length);
        if (!document.querySelector(".dice-actions button")) requestAnimationFrame(look);
      };
      look();
    });
    const travelled = await shake(page, 8);
    // The roll lasts 0.7 of the tumble time plus up to 0.8 more for 900 px of shaking.
    const tumble = 1000 * (0.7 + Math.min(travelled / 900, 1) * 0.8);
    const keep = page.getByRole("button", { name: "keep" });
    // One frame at a time: keep shows after the first frame at or past the roll's end.
    await clock.runUntil(() => keep.isVisible(), 3000, frameMs);
    const released = await page.evaluate(() => (window as unknown as { __released: number }).__released);
    const rolled = (await pageNow(page)) - released;
    // Page times are sums of frame steps: a thousandth of a millisecond covers their rounding.
    expect(rolled).toBeGreaterThan(tumble - 0.001);
    expect(rolled).toBeLessThan(tumble + frameMs + 0.001);
    await clock.run(frameMs);
    await clock.release();
    expect(await page.locator(".dice .legend").first().textContent()).toBe("roll 1");
    // Locked at first, unlocked while shaking, then the tens lock before the units.
    const locks = await page.evaluate(() => (window as unknown as { __locks: number[] }).__locks);
    const changes = locks.filter((n, i) => i === 0 || n !== locks[i - 1]);
    expect(changes).toEqual([2, 0, 1, 2]);
    await snapshot(page, "dice-ready");
    // Two digits, 0 to 99.
    const digits = await tiles(page);
    expect(digits).toEqual([expect.stringMatching(/^\d$/), expect.stringMatching(/^\d$/)]);
    const value = Number(digits.join(""));
    await keep.click();
    expect(await flashShown(page)).toEqual({ value: `${value}%`, setting: "Volume" });
    expect(await rowValue(page, "Volume")).toBe(String(value));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("under reduced motion rolls at once on release, and a press beside keep shakes again", async () => {
    const opened = await openGame("volume.dice", ".dice", { reducedMotion: "reduce" });
    const { page } = opened;
    await shake(page, 3);
    const keep = page.getByRole("button", { name: "keep" });
    await keep.waitFor();
    expect(await page.locator('.dice-tile[data-locked="true"]').count()).toBe(2);
    await shake(page, 2);
    await keep.waitFor();
    expect(await page.locator(".dice .legend").first().textContent()).toBe("roll 2");
    const value = Number((await tiles(page)).join(""));
    await keep.click();
    expect(await flashShown(page)).toEqual({ value: `${value}%`, setting: "Volume" });
    await opened.close();
  });
});

describe("Calculate", () => {
  async function theBox(page: Page) {
    const field = page.locator("input.calc-input");
    const name = (await field.getAttribute("aria-label"))!;
    const [a, b, c] = name.match(/\d+/g)!.map(Number);
    return { field, a: a, b: b, c: c, volume: a * b * c };
  }

  it("takes the typed volume from the keyboard and flashes it", async () => {
    const opened = await openGame("volume.calculate", ".calculate");
    const { page } = opened;
    const { field, a, b, c, volume } = await theBox(page);
    expect(await page.locator(".calc-edge text").allTextContents()).toEqual([String(a), String(b), String(c)]);
    expect(volume).toBeGreaterThanOrEqual(4);
    expect(volume).toBeLessThanOrEqual(100);
    await expect.poll(() => field.evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.type(`x${volume}`.split("").join("-"));
    expect(await field.inputValue()).toBe(String(volume));
    await snapshot(page, "calculate-typed");
    const answeredAt = await pageNow(page);
    await page.keyboard.press("Enter");
    expect(await page.locator(".calc-verdict").textContent()).toBe("correct.");
    expect(await field.isDisabled()).toBe(true);
    await snapshot(page, "calculate-answered");
    expect(await flashShown(page)).toEqual({ value: `${volume}%`, setting: "Volume" });
    expect((await pageNow(page)) - answeredAt).toBeGreaterThanOrEqual(900);
    expect(await rowValue(page, "Volume")).toBe(String(volume));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("clamps an answer of 150 to 100 and commits it, right or wrong", async () => {
    const opened = await openGame("volume.calculate", ".calculate", { colorScheme: "dark" });
    const { page } = opened;
    const { volume } = await theBox(page);
    await page.keyboard.type("1509");
    await page.getByRole("button", { name: "answer" }).click();
    expect(await page.locator(".calc-verdict").textContent()).toBe(
      volume === 100 ? "correct." : volume >= 98 ? "close. it was 100." : `wrong. it was ${volume}. fine.`,
    );
    await snapshot(page, "calculate-dark");
    expect(await flashShown(page)).toEqual({ value: "100%", setting: "Volume" });
    await opened.close();
  });
});

describe("leaving with Escape", () => {
  it.each([
    ["volume.scantron", "canvas.scantron-form"],
    ["brightness.dicepair", ".dicepair"],
    ["volume.dice", ".dice"],
    ["volume.calculate", ".calculate"],
  ])("%s takes the focus into the stage and Escape goes back to the rows unchanged", async (id, root) => {
    const opened = await openGame(id, root);
    const { page, label } = opened;
    await expect.poll(() => page.locator(".game-stage").evaluate((s) => s.contains(document.activeElement))).toBe(true);
    const before = await page.evaluate(() => localStorage.getItem("quibblepad.demo-state"));
    await page.keyboard.press("Escape");
    await row(page, label).waitFor();
    expect(await page.locator(".game-stage").count()).toBe(0);
    expect(await page.locator(".result-flash").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("quibblepad.demo-state"))).toBe(before);
    await opened.close();
  });
});
