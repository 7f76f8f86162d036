// Per-frame script time of Eclipse while the moon is dragged around the sun,
// in Chromium, beside an empty animation-frame loop timed the same way.
import { afterAll, expect, it } from "vitest";
import { closeHarness, openPage } from "../harness";
import { framesSince, frameTimingScript, printFrames, scriptSeconds } from "./frameTiming";

afterAll(closeHarness);

it("measures Eclipse's frames while the moon moves", async () => {
  const opened = await openPage("?game=brightness.eclipse");
  const { page } = opened;
  await page.addInitScript({ content: frameTimingScript(".eclipse-moon") });
  await page.reload();
  await page.getByRole("button", { name: /^Brightness,/ }).click();
  await page.locator(".eclipse-moon").waitFor();
  const sun = (await page.locator(".eclipse-sun").boundingBox())!;
  const moon = (await page.locator(".eclipse-moon").boundingBox())!;
  const cx = sun.x + sun.width / 2;
  const cy = sun.y + sun.height / 2;
  await page.mouse.move(moon.x + moon.width / 2, moon.y + moon.height / 2);
  await page.mouse.down();
  const script = await scriptSeconds(opened);
  const scriptBefore = await script();
  const start = await page.evaluate(() => performance.now());
  // Circle the sun for about six seconds, in and out of the eclipse.
  const until = Date.now() + 6000;
  for (let i = 0; Date.now() < until; i++) {
    const angle = i / 20;
    const radius = 20 + 60 * Math.abs(Math.sin(i / 50));
    await page.mouse.move(cx + Math.cos(angle) * radius, cy + Math.sin(angle) * radius);
  }
  const end = await page.evaluate(() => performance.now());
  const scriptMs = ((await script()) - scriptBefore) * 1000;
  await page.mouse.up();
  const samples = (await framesSince(opened, start)).filter((s) => s.now <= end);
  const game = samples.filter((s) => !s.empty && s.phase === "shown").map((s) => s.ms);
  printFrames("Eclipse frame loop while dragging", game, samples, scriptMs);
  expect(game.length).toBeGreaterThan(100);
  expect(opened.pageErrors).toEqual([]);
  await opened.close();
});
