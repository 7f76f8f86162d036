// Playing Force Quit with the mouse: open the memory row and aim the
// slingshot with its own preview, as a user does.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import { startedStage } from "./panelPage";

// Running programs as the shell lists them: two applications and a process
// with no bundle.
export const editorApp = {
  pid: 7001,
  name: "Editor",
  kind: "app",
  bundleId: "org.example.editor",
  path: "/Applications/Editor.app",
  startedAt: 11,
  bytes: 2 * 2 ** 30,
};
export const serverProcess = {
  pid: 7002,
  name: "server",
  kind: "process",
  bundleId: "",
  path: "/usr/local/bin/server",
  startedAt: 1700000000123456,
  bytes: 2 ** 30,
};
export const notesApp = {
  pid: 7003,
  name: "Notes",
  kind: "app",
  bundleId: "org.example.notes",
  path: "/Applications/Notes.app",
  startedAt: 12,
  bytes: 300 * 2 ** 20,
};

export const memoryRow = (page: Page) => page.getByRole("button", { name: /^Memory,/ });

export async function openForceQuit(page: Page): Promise<void> {
  await expect.poll(() => memoryRow(page).locator(".setting-value").textContent()).not.toBe("\u2026");
  await memoryRow(page).click();
  await startedStage(page).locator(".forcequit-block").first().waitFor();
}

// Presses the pouch and turns a full pull through every angle, then aims
// where the preview's path ends highest on the tower (a hit low on a heavy
// wall may knock nothing off, and the tower's layout is drawn at random);
// the mouse stays down. Angles in `tried` are passed over and the chosen one
// is added: the world's steps are fixed, so the same shot at a tower that
// stood it would only nudge it again. Returns false when no angle left
// reaches a block.
export async function aimAtTower(page: Page, tried = new Set<number>()): Promise<boolean> {
  const field = (await page.locator(".forcequit-field").boundingBox())!;
  // The pouch rests 54 px above the ground line, 22 px above the field's bottom.
  const rest = { x: field.x + 130, y: field.y + field.height - 22 - 54 };
  const pullAt = (deg: number) => {
    const a = (deg * Math.PI) / 180;
    return { x: rest.x - 96 * Math.cos(a), y: rest.y + 96 * Math.sin(a) };
  };
  await page.mouse.move(rest.x, rest.y);
  await page.mouse.down();
  let best: { deg: number; y: number } | null = null;
  for (let deg = 0; deg <= 40; deg += 2) {
    const pull = pullAt(deg);
    await page.mouse.move(pull.x, pull.y, { steps: 2 });
    // The height of the path's end when it ends at a block, else null.
    const endY = await page.evaluate(() => {
      const dots = [...document.querySelectorAll(".forcequit-arc circle")].filter(
        (c) => Number(c.getAttribute("r")) > 0,
      );
      const last = dots.at(-1);
      if (!last) return null;
      const origin = document.querySelector(".forcequit-field")!.getBoundingClientRect();
      const x = origin.left + Number(last.getAttribute("cx"));
      const y = origin.top + Number(last.getAttribute("cy"));
      const near = [...document.querySelectorAll(".forcequit-block")].some((b) => {
        const r = b.getBoundingClientRect();
        return x > r.left - 30 && x < r.right + 30 && y > r.top - 30 && y < r.bottom + 30;
      });
      return near ? y : null;
    });
    if (endY !== null && !tried.has(deg) && (best === null || endY < best.y)) best = { deg, y: endY };
  }
  if (best === null) return false;
  tried.add(best.deg);
  const aim = pullAt(best.deg);
  await page.mouse.move(aim.x, aim.y, { steps: 2 });
  return true;
}
