// Benchmark, not a test: the script time per frame of Launch while its ball
// flies and rolls, in Chromium, beside an empty animation-frame loop timed
// the same way in the same page. Prints the figures.
//   cd web && npx vitest run --config e2e/vitest.bench.config.ts
import { afterAll, it } from "vitest";
import { describeFrames, emptyLoop, framesCounted, startCounting, timeFrames } from "./frameCost";
import { closeHarness, openPage } from "./harness";
import { flashShown, row } from "./panelPage";

afterAll(closeHarness);

const throws = 6;

it("prints the frame cost of Launch while moving", { timeout: 120_000 }, async () => {
  const opened = await openPage("?game=volume.launch");
  const { page } = opened;
  await page.addInitScript({ content: timeFrames });
  await page.reload();
  await row(page, "Volume").waitFor();
  await startCounting(page);
  await emptyLoop(page, 600);
  const empty = await framesCounted(page);
  const moving: number[] = [];
  for (let i = 0; i < throws; i++) {
    await row(page, "Volume").click();
    const field = (await page.locator(".launch-field").boundingBox())!;
    await page.mouse.move(field.x + 56, field.y + 100);
    await page.mouse.down();
    await page.mouse.move(field.x + 56 - 100 - i * 5, field.y + 110, { steps: 8 });
    await startCounting(page, ".launch-ball");
    await page.mouse.up();
    await flashShown(page);
    moving.push(...(await framesCounted(page)));
    await page.locator(".result-flash").waitFor({ state: "detached" });
  }
  console.log(
    [describeFrames("empty animation-frame loop", empty), describeFrames("Launch while moving", moving)].join("\n"),
  );
  await opened.close();
});
