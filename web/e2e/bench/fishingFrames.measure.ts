// Per-frame script time of Go fishing while the line moves, in Chromium, beside
// an empty animation-frame loop timed the same way in the same page.
import { afterAll, expect, it } from "vitest";
import { closeHarness, openPage } from "../harness";
import { percentile } from "./frameTiming";

afterAll(closeHarness);

// Times every animation-frame callback; callbacks of the empty loop are marked.
const timeFrames = `(() => {
  const request = window.requestAnimationFrame.bind(window);
  const samples = (window.__frames = []);
  window.requestAnimationFrame = (callback) =>
    request((now) => {
      const start = performance.now();
      try {
        callback(now);
      } finally {
        const phase = document.querySelector(".fishing")?.getAttribute("data-phase") ?? "";
        samples.push({ now, ms: performance.now() - start, empty: callback.__empty === true, phase });
      }
    });
  const empty = () => window.requestAnimationFrame(empty);
  empty.__empty = true;
  window.requestAnimationFrame(empty);
})();`;

interface Sample {
  now: number;
  ms: number;
  empty: boolean;
  phase: string;
}

const figures = (values: number[]) =>
  `p50 ${percentile(values, 50).toFixed(3)} ms, p95 ${percentile(values, 95).toFixed(3)} ms, max ${Math.max(...values).toFixed(3)} ms (${values.length} frames)`;

it("measures Go fishing's frames while the line moves", async () => {
  const opened = await openPage("?game=network.fishing");
  const { page } = opened;
  await page.addInitScript({ content: timeFrames });
  await page.reload();
  await page.getByRole("button", { name: /^Network,/ }).click();
  await page.locator('.fishing[data-phase="fishing"]').waitFor({ timeout: 5000 });
  const box = (await page.locator(".fishing").boundingBox())!;
  await page.mouse.move(box.x + 40, box.y + 30);
  // The page's whole script time from the browser's own counters, for a mean
  // that does not depend on the page clock's coarse resolution.
  const cdp = await opened.context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const scriptSeconds = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration")!.value;
  const scriptBefore = await scriptSeconds();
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
  const scriptAfter = await scriptSeconds();
  const samples = (await page.evaluate(() => (window as unknown as { __frames: Sample[] }).__frames)).filter(
    (s) => s.now >= start,
  );
  const game = samples.filter((s) => !s.empty && s.phase === "fishing").map((s) => s.ms);
  const empty = samples.filter((s) => s.empty).map((s) => s.ms);
  const clockStep = Math.min(...samples.map((s) => s.ms).filter((ms) => ms > 0));
  console.log(`Go fishing frame loop while fishing: ${figures(game)}`);
  console.log(`empty animation-frame loop:          ${figures(empty)}`);
  console.log(
    `all script of the page, mean per frame: ${(((scriptAfter - scriptBefore) * 1000) / empty.length).toFixed(3)} ms` +
      ` (both loops, input handling and React renders); smallest page-clock step seen ${clockStep.toFixed(3)} ms`,
  );
  expect(game.length).toBeGreaterThan(100);
  expect(opened.pageErrors).toEqual([]);
  await opened.close();
});
