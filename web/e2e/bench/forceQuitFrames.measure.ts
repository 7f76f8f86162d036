// Per-frame script time of Force Quit while a launch knocks the tower down,
// beside an empty animation-frame loop timed the same way in the same page.
import { afterAll, expect, it } from "vitest";
import { aimAtTower, openForceQuit } from "../forceQuitPlay";
import { closeHarness, openPage } from "../harness";
import { framesSince, frameTimingScript, printFrames, scriptSeconds, type FrameSample } from "./frameTiming";

afterAll(closeHarness);

const launches = 5;

it("measures the frames of a launch", async () => {
  const samples: FrameSample[] = [];
  const game: number[] = [];
  let scriptMs = 0;
  for (let run = 0; run < launches; run++) {
    const opened = await openPage("?game=memory.forcequit", { viewport: { width: 800, height: 760 } });
    const { page } = opened;
    await page.addInitScript({ content: frameTimingScript(".forcequit-field") });
    await page.reload();
    await openForceQuit(page);
    if (!(await aimAtTower(page))) throw new Error("no angle of the sling reaches the tower");
    const script = await scriptSeconds(opened);
    const scriptBefore = await script();
    const start = await page.evaluate(() => performance.now());
    await page.mouse.up();
    await page.getByRole("alertdialog").or(page.getByText("missed")).first().waitFor({ timeout: 6000 });
    scriptMs += ((await script()) - scriptBefore) * 1000;
    const launch = await framesSince(opened, start);
    samples.push(...launch);
    game.push(...launch.filter((s) => !s.empty && s.phase === "shown").map((s) => s.ms));
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  }
  expect(game.length).toBeGreaterThan(30);
  printFrames(`Force Quit during a launch (${launches} launches)`, game, samples, scriptMs);
});
