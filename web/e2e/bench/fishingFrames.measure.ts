// Per-frame script time of Go fishing while the line moves, beside an empty
// animation-frame loop timed the same way in the same page, in the engine the
// run names (QP_BROWSER: Chromium, or WebKitGTK through its WebDriver).
import { afterAll, expect, it } from "vitest";
import { closeHarness, engine, openPage } from "../harness";
import {
  frameClock,
  framesSince,
  frameTimingScript,
  phaseOf,
  printFrames,
  printWholeFrames,
  scriptSeconds,
  wholeFramesSince,
} from "./frameTiming";

afterAll(closeHarness);

// How many frames of the page at rest are measured before the game opens.
const restFrames = 120;

it(`measures Go fishing's frames while the line moves (${engine})`, async () => {
  const opened = await openPage("?game=network.fishing");
  const { page } = opened;
  await page.addInitScript({ content: frameTimingScript(".fishing", "data-phase") });
  await page.reload();
  const network = page.getByRole("button", { name: /^Network,/ });
  await network.waitFor({ timeout: 5000 });
  // The panel standing still for restFrames whole frames (about two seconds),
  // for the whole frame of a page running nothing but the empty loop.
  const restStart = await page.evaluate(() => performance.now());
  await expect
    .poll(async () => (await wholeFramesSince(opened, restStart)).length, { timeout: 30_000 })
    .toBeGreaterThanOrEqual(restFrames);
  const restEnd = await page.evaluate(() => performance.now());
  await network.click();
  await page.locator('.fishing[data-phase="fishing"]').waitFor({ timeout: 5000 });
  const box = (await page.locator(".fishing").boundingBox())!;
  await page.mouse.move(box.x + 40, box.y + 30);
  // Chromium's own counter of the page's script time; WebKit has none to read.
  const script = engine === "chromium" ? await scriptSeconds(opened) : null;
  const scriptBefore = (await script?.()) ?? 0;
  const start = await page.evaluate(() => performance.now());
  // Cast, let the line down and bring it up again, for about eight seconds;
  // a fish that bites is let go again.
  for (let round = 0; round < 8; round++) {
    await page.mouse.down();
    await page.waitForTimeout(700);
    await page.mouse.up();
    await page.waitForTimeout(300);
    const refish = page.getByRole("button", { name: "Refish" });
    if ((await refish.count()) > 0 && (await refish.isEnabled())) await refish.click();
  }
  const scriptMs = script ? ((await script()) - scriptBefore) * 1000 : null;
  const samples = await framesSince(opened, start);
  const game = samples.filter((s) => !s.empty && s.phase === "fishing").map((s) => s.ms);
  const clock = await frameClock(opened);
  printFrames(`Go fishing frame loop while fishing (${engine})`, game, samples, scriptMs, clock);
  const whole = await wholeFramesSince(opened, restStart);
  const phase = phaseOf(await framesSince(opened, restStart));
  const rest = whole.filter((f) => f.now <= restEnd);
  const fishing = whole.filter((f) => f.now >= start && phase(f) === "fishing");
  printWholeFrames(`Go fishing while fishing (${engine})`, fishing, rest, clock);
  expect(game.length).toBeGreaterThan(100);
  expect(fishing.length).toBeGreaterThan(100);
  expect(opened.pageErrors).toEqual([]);
  await opened.close();
});
