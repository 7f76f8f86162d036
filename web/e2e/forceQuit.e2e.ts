// Force Quit in Chromium: on the demonstration backend, whose quit list
// stands in for the machine's processes, and inside the simulated shell.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { nativeAnswers } from "../test/shellDouble";
import { aimAtTower, editorApp, notesApp, openForceQuit, serverProcess } from "./forceQuitPlay";
import { closeHarness, openPage, snapshot } from "./harness";
import { flashCount, flashShown, row, rowValue } from "./panelPage";

afterAll(closeHarness);

const viewport = { width: 800, height: 760 };

const block = (page: Page, name: string) =>
  page.locator(".forcequit-block", {
    has: page.locator(".forcequit-name", { hasText: new RegExp(`^${name.replace(/[()]/g, "\\$&")}$`) }),
  });

async function blockLabels(page: Page): Promise<string[]> {
  return page
    .locator(".forcequit-block")
    .evaluateAll((blocks) =>
      blocks.map(
        (b) => `${b.querySelector(".forcequit-name")!.textContent} ${b.querySelector(".forcequit-size")!.textContent}`,
      ),
    );
}

// The physics engine's source, recognisable by its collision event's name.
async function scriptsWithPhysics(page: Page): Promise<string[]> {
  return page.evaluate(async () => {
    const urls = performance
      .getEntriesByType("resource")
      .map((e) => e.name)
      .filter((name) => name.endsWith(".js"));
    const found: string[] = [];
    for (const url of urls) if ((await (await fetch(url)).text()).includes("collisionStart")) found.push(url);
    return found;
  });
}

describe("Force Quit on the demonstration backend", () => {
  it("with reduced motion quits the pressed app after Yes, and Try again makes it bigger", async () => {
    const opened = await openPage("?game=memory.forcequit", { reducedMotion: "reduce", viewport });
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Memory")).toBe("14.1 GB");
    expect(await scriptsWithPhysics(page)).toEqual([]);
    await openForceQuit(page);
    expect(await scriptsWithPhysics(page)).toHaveLength(1);
    expect(await page.locator(".game-stage").evaluate((e) => e.getBoundingClientRect().height)).toBe(536);
    expect(await page.locator(".game-stage").evaluate((e) => e.contains(document.activeElement))).toBe(true);
    expect(await page.locator(".forcequit-head").textContent()).toBe("Memory used 14.1 GB of 16 GB");
    const labels = await blockLabels(page);
    expect(labels).toHaveLength(14);
    expect(labels.slice(0, 3)).toEqual(["Wayfarer Browser 3.4 GB", "qemu-lite 1.9 GB", "Chatterbox 1.1 GB"]);
    await snapshot(page, "forcequit-reduced");

    await block(page, "Chatterbox").click();
    const sheet = page.getByRole("alertdialog", {
      name: "Are you sure you want to force quit \u201cChatterbox\u201d?",
    });
    await sheet.waitFor();
    expect(await page.locator('.forcequit-block[data-fallen="true"]').count()).toBe(1);
    expect(await page.getByRole("button", { name: "Try again" }).evaluate((e) => e === document.activeElement)).toBe(
      true,
    );
    await snapshot(page, "forcequit-sheet");
    await page.getByRole("button", { name: "Try again" }).click();
    await sheet.waitFor({ state: "detached" });
    expect(await page.locator(".forcequit-note").textContent()).toBe("it came back bigger");
    const grown = await blockLabels(page);
    expect(grown.at(-1)).toBe("Chatterbox 1.3 GB");
    expect(grown.slice(0, -1)).toEqual(labels.filter((l) => !l.startsWith("Chatterbox")));

    await block(page, "Chatterbox").click();
    const flashesBefore = await flashCount(page);
    await page.getByRole("button", { name: "Yes" }).click();
    expect((await flashShown(page, flashesBefore)).value).toBe("Quit Chatterbox");
    // The demonstration backend's quit list holds it now: a fresh list lacks it.
    await expect.poll(() => rowValue(page, "Memory")).toBe("13.0 GB");
    await openForceQuit(page);
    const after = await blockLabels(page);
    expect(after).toHaveLength(13);
    expect(after.some((l) => l.startsWith("Chatterbox"))).toBe(false);
    await page.keyboard.press("Escape");
    await row(page, "Memory").waitFor();
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("with motion reaches the sheet by a slingshot launch dragged with the mouse", async () => {
    // Chance seeded: the same tower in every run, one on which the first shot
    // aimed as below only nudges it, so that shooting again is played too.
    const opened = await openPage("?game=memory.forcequit", { viewport, randomSeed: 11 });
    const { page } = opened;
    await openForceQuit(page);
    await snapshot(page, "forcequit-tower");
    const sheet = page.getByRole("alertdialog");
    const note = page.locator(".forcequit-note");
    // A hit that only nudges the tower's blocks reads "missed": then the user
    // shoots again, and so does this, at another angle.
    const tried = new Set<number>();
    for (let shot = 1; ; shot++) {
      expect(await aimAtTower(page, tried)).toBe(true);
      if (shot === 1) await snapshot(page, "forcequit-aiming");
      await page.mouse.up();
      // The launch is judged on the world's time: a loaded machine's slow
      // frames stretch it on the wall clock.
      const outcome = async () =>
        (await sheet.count()) > 0 ? "sheet" : (await note.textContent()) === "missed" ? "missed" : null;
      await expect.poll(outcome, { timeout: 20000 }).not.toBeNull();
      if ((await outcome()) === "sheet") break;
      expect(shot, "eight launches at eight angles knocked nothing off").toBeLessThan(8);
      await expect.poll(() => note.textContent()).not.toBe("missed");
    }
    await sheet.waitFor();
    await snapshot(page, "forcequit-knocked");
    // The sheet names the biggest of the blocks shown knocked off.
    const fallen = await page.locator('.forcequit-block[data-fallen="true"] .forcequit-name').allTextContents();
    expect(fallen.length).toBeGreaterThan(0);
    const order = (await blockLabels(page)).map((l) => l.replace(/ [\d.]+ [GM]B$/, ""));
    const biggest = order.find((name) => fallen.includes(name))!;
    // Named by its question.
    const question = `Are you sure you want to force quit \u201c${biggest}\u201d?`;
    expect(await page.getByRole("alertdialog", { name: question, exact: true }).count()).toBe(1);
    await page.keyboard.press("Escape");
    await row(page, "Memory").waitFor();
    expect(await rowValue(page, "Memory")).toBe("14.1 GB");
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

describe("Force Quit inside the simulated shell", () => {
  it("asks for a 760 px panel, sends the force quit of the pressed entry, and says it would not go", async () => {
    const answers = {
      ...nativeAnswers(),
      list_apps: { result: [editorApp, serverProcess, notesApp] },
      force_quit: { error: { kind: "platform", message: "server refused to quit" } },
    };
    const opened = await openPage("?game=memory.forcequit", {
      reducedMotion: "reduce",
      viewport,
      shellDouble: { answers },
    });
    const { page } = opened;
    await openForceQuit(page);
    await expect
      .poll(async () => (await opened.shell()).calls.filter((c) => c.cmd === "fit_panel").at(-1)?.args.width)
      .toBe(760);
    await block(page, "server").click();
    await page.getByRole("button", { name: "Yes" }).click();
    await expect.poll(() => page.locator(".forcequit-note").textContent()).toBe("it would not go");
    expect(await page.getByRole("alertdialog").count()).toBe(0);
    expect(await page.locator(".game-stage").textContent()).not.toContain("refused");
    expect(await blockLabels(page)).toEqual(["Editor 2.0 GB", "server 1.0 GB", "Notes 300 MB"]);
    const quits = (await opened.shell()).calls.filter((c) => c.cmd === "force_quit");
    expect(quits.map((c) => c.args)).toEqual([
      { pid: 7002, kind: "process", bundleId: "", startedAt: 1700000000123456, path: serverProcess.path },
    ]);
    await page.keyboard.press("Escape");
    await row(page, "Memory").waitFor();
    await expect
      .poll(async () => (await opened.shell()).calls.filter((c) => c.cmd === "fit_panel").at(-1)?.args.width)
      .toBe(380);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("shows that nothing is running when the list is empty", async () => {
    const opened = await openPage("?game=memory.forcequit", { viewport, shellDouble: { answers: nativeAnswers() } });
    const { page } = opened;
    await expect.poll(() => rowValue(page, "Memory")).toBe("8.0 GB");
    await row(page, "Memory").click();
    await page.getByText("nothing is running. suspicious.").waitFor();
    expect(await page.locator(".forcequit-head").textContent()).toBe("Memory used 8.0 GB of 32 GB");
    await snapshot(page, "forcequit-empty");
    await opened.close();
  });
});
