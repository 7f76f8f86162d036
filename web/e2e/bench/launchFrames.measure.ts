// Per-frame script time of Launch while its ball flies and rolls, in Chromium,
// beside an empty animation-frame loop timed the same way in the same page.
import { afterAll, expect, it } from "vitest";
import { closeHarness, openPage } from "../harness";
import { flashShown, row } from "../panelPage";
import { framesSince, frameTimingScript, printFrames, scriptSeconds, type FrameSample } from "./frameTiming";

afterAll(closeHarness);

const throws = 6;

it("measures Launch's frames while the ball moves", async () => {
  const opened = await openPage("?game=volume.launch");
  const { page } = opened;
  await page.addInitScript({ content: frameTimingScript(".launch-ball") });
  await page.reload();
  await row(page, "Volume").waitFor();
  const script = await scriptSeconds(opened);
  const samples: FrameSample[] = [];
  let scriptMs = 0;
  for (let i = 0; i < throws; i++) {
    await row(page, "Volume").click();
    const field = (await page.locator(".launch-field").boundingBox())!;
    await page.mouse.move(field.x + 56, field.y + 100);
    await page.mouse.down();
    await page.mouse.move(field.x + 56 - 100 - i * 5, field.y + 110, { steps: 8 });
    const scriptBefore = await script();
    const start = await page.evaluate(() => performance.now());
    await page.mouse.up();
    await flashShown(page);
    scriptMs += ((await script()) - scriptBefore) * 1000;
    samples.push(...(await framesSince(opened, start)));
    await page.locator(".result-flash").waitFor({ state: "detached" });
  }
  const game = samples.filter((s) => !s.empty && s.phase === "shown").map((s) => s.ms);
  expect(game.length).toBeGreaterThan(100);
  expect(opened.pageErrors).toEqual([]);
  printFrames(`Launch while the ball moves (${throws} throws)`, game, samples, scriptMs);
  await opened.close();
});
