// Per-frame script time of Force Quit while a launch knocks the tower down,
// beside an empty animation-frame loop in the same page. Prints p50 and p95.
import { afterAll, it } from "vitest";
import { aimAtTower, openForceQuit } from "../forceQuitPlay";
import { emptyFrameLoop, installFrameTimer, percentile, startRecording, stopRecording } from "./frameTiming";
import { closeHarness, openPage } from "../harness";

afterAll(closeHarness);

const runs = 5;

function figures(label: string, frames: number[]): string {
  const f = (v: number) => v.toFixed(3).padStart(7);
  return `${label.padEnd(28)} frames ${String(frames.length).padStart(4)}  p50 ${f(percentile(frames, 50))} ms  p95 ${f(percentile(frames, 95))} ms  max ${f(Math.max(...frames))} ms`;
}

it("measures the frames of a launch", async () => {
  const launch: number[] = [];
  const empty: number[] = [];
  for (let run = 0; run < runs; run++) {
    const opened = await openPage("?game=memory.forcequit", { viewport: { width: 800, height: 760 } });
    const { page } = opened;
    await installFrameTimer(page);
    await page.locator(".panel").waitFor();
    empty.push(...(await emptyFrameLoop(page, 180)));
    await openForceQuit(page);
    if (!(await aimAtTower(page))) throw new Error("no angle of the sling reaches the tower");
    await startRecording(page);
    await page.mouse.up();
    await page.getByRole("alertdialog").or(page.getByText("missed")).first().waitFor({ timeout: 6000 });
    launch.push(...(await stopRecording(page)));
    await opened.close();
  }
  console.log(
    [
      `Force Quit, Chromium headless, ${runs} launches (frame = all animation-frame callbacks of one frame)`,
      figures("empty animation-frame loop", empty),
      figures("Force Quit during a launch", launch),
    ].join("\n"),
  );
});
