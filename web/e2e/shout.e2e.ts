// Shout in the browser: never dealt until switched on, the microphone asked
// for only when played, Chromium's fake microphone playing a tone file.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, engine, openPage, snapshot } from "./harness";
import { expectCommitted, expectFocusThenEscape, keepLast, startingAt } from "./levelGame";
import { flashShown, row, rowValue } from "./panelPage";

afterAll(closeHarness);

// Counts the page's microphone requests and keeps the streams it got.
const watchMicrophone = `(() => {
  const w = window;
  w.__mic = { asked: 0, streams: [] };
  const devices = navigator.mediaDevices;
  if (!devices) return;
  const ask = devices.getUserMedia.bind(devices);
  devices.getUserMedia = async (constraints) => {
    w.__mic.asked++;
    const stream = await ask(constraints);
    w.__mic.streams.push(stream);
    return stream;
  };
})();`;

const microphone = (page: Page) =>
  page.evaluate(() => {
    const mic = (window as unknown as { __mic: { asked: number; streams: MediaStream[] } }).__mic;
    return {
      asked: mic.asked,
      tracks: mic.streams.flatMap((s) => s.getTracks().map((t) => t.readyState)),
    };
  });

const settings = (gameWeights: Record<string, number>) =>
  JSON.stringify({
    state: { soundsEnabled: false, randomizeGames: true, gameWeights, launchAtLogin: false, shareStats: false },
    version: 0,
  });

describe("Shout", () => {
  // Opens the volume row until `wanted` is dealt or `tries` openings went by;
  // returns the games dealt.
  async function dealVolume(page: Page, tries: number, wanted?: string) {
    const dealt: string[] = [];
    for (let i = 0; i < tries; i++) {
      await row(page, "Volume").click();
      const stage = page.locator(".game-stage");
      await stage.waitFor();
      dealt.push((await stage.getAttribute("data-game"))!);
      if (dealt.at(-1) === wanted) break;
      await page.keyboard.press("Escape");
      await row(page, "Volume").waitFor();
    }
    return dealt;
  }

  // Up to 64 openings of the Volume row: a loaded machine takes minutes over
  // them, so this test's limit (only there to end a hang) is longer.
  it(
    "is never dealt with the default weights, and asks for nothing until played once switched on",
    { timeout: 600_000 },
    async () => {
      const opened = await openPage("", { localStorage: { settings: settings({}) } });
      const { page } = opened;
      await page.addInitScript({ content: watchMicrophone });
      await page.reload();
      const dealt = await dealVolume(page, 24);
      expect(dealt).toHaveLength(24);
      expect(dealt).not.toContain("volume.shout");
      expect(new Set(dealt).size).toBeGreaterThan(5);
      await page.evaluate((text) => localStorage.setItem("settings", text), settings({ "volume.shout": 1 }));
      await page.reload();
      const withShout = await dealVolume(page, 40, "volume.shout");
      expect(withShout.at(-1)).toBe("volume.shout");
      await page.getByRole("button", { name: "use the microphone" }).waitFor();
      expect((await microphone(page)).asked).toBe(0);
      expect(opened.pageErrors).toEqual([]);
      await opened.close();
    },
  );

  // WebKitGTK's test browser has no capture device and no way to fake one,
  // so the microphone itself is only tried in Chromium.
  const inChromium = engine === "chromium" ? it : it.skip;

  // A sound file for Chromium's fake microphone: a short silence, 1.2 s of a
  // 440 Hz tone at amplitude 0.1 (rms 0.0707, -23 dBFS), then silence.
  function toneFile(): string {
    const rate = 48_000;
    const samples = Int16Array.from({ length: rate * 6 }, (_, i) => {
      const t = i / rate;
      return t >= 0.3 && t < 1.5 ? Math.round(Math.sin(2 * Math.PI * 440 * t) * 0.1 * 32767) : 0;
    });
    const header = Buffer.alloc(44);
    header.write("RIFF", 0);
    header.writeUInt32LE(36 + samples.byteLength, 4);
    header.write("WAVEfmt ", 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(1, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 2, 28);
    header.writeUInt16LE(2, 32);
    header.writeUInt16LE(16, 34);
    header.write("data", 36);
    header.writeUInt32LE(samples.byteLength, 40);
    const path = join(mkdtempSync(join(tmpdir(), "qp-shout-")), "tone.wav");
    writeFileSync(path, Buffer.concat([header, Buffer.from(samples.buffer)]));
    return path;
  }

  const fakeMicrophone = (granted: boolean, file?: string) => [
    "--use-fake-device-for-media-stream",
    ...(granted ? ["--use-fake-ui-for-media-stream"] : []),
    ...(file ? [`--use-file-for-fake-audio-capture=${file}%noloop`] : []),
  ];

  async function openShout(launchFlags: string[]) {
    const opened = await openPage("?game=volume.shout", { ...startingAt(50), launchFlags });
    const { page } = opened;
    await page.addInitScript({ content: watchMicrophone });
    await page.reload();
    await row(page, "Volume").click();
    await page.getByRole("button", { name: "use the microphone" }).waitFor();
    await keepLast(page);
    expect((await microphone(page)).asked).toBe(0);
    await snapshot(page, "shout-idle");
    return opened;
  }

  inChromium(
    "listens once allowed, keeps the tone's level through the silence, commits it and lets the microphone go",
    async () => {
      const opened = await openShout(fakeMicrophone(true, toneFile()));
      const { page } = opened;
      await page.getByRole("button", { name: "use the microphone" }).click();
      await page.locator(".shout-meter").waitFor();
      await expect.poll(() => page.locator('.shout-bar[data-lit="true"]').count()).toBeGreaterThan(5);
      await snapshot(page, "shout-listening");
      const { value } = await flashShown(page);
      const committed = Number(value.slice(0, -1));
      // -23 dBFS on the scale from -55 (0) to -8 (100) is 68; the analyser's
      // window straddling the tone's end may lower it a little.
      expect(Math.abs(committed - 68)).toBeLessThanOrEqual(2);
      await expectCommitted(page, committed);
      const mic = await microphone(page);
      expect(mic.asked).toBe(1);
      expect(mic.tracks.length).toBeGreaterThan(0);
      expect(mic.tracks.every((state) => state === "ended")).toBe(true);
      await opened.close();
    },
  );

  inChromium("lets the microphone go at once on Escape", async () => {
    const opened = await openShout(fakeMicrophone(true));
    const { page } = opened;
    await page.getByRole("button", { name: "use the microphone" }).click();
    await page.locator(".shout-meter").waitFor();
    expect((await microphone(page)).tracks).toContain("live");
    await page.keyboard.press("Escape");
    await row(page, "Volume").waitFor();
    const mic = await microphone(page);
    expect(mic.tracks.every((state) => state === "ended")).toBe(true);
    expect(await rowValue(page, "Volume")).toBe("50");
    await opened.close();
  });

  inChromium("says so when the microphone is refused and commits nothing", async () => {
    const opened = await openShout(fakeMicrophone(false));
    const { page } = opened;
    await page.getByRole("button", { name: "use the microphone" }).click();
    await page
      .getByText("No microphone access, so this one cannot work. Press esc and you will get a different game.")
      .waitFor();
    await snapshot(page, "shout-refused");
    expect((await microphone(page)).asked).toBe(1);
    expect(
      await page
        .getByRole("button")
        .filter({ hasText: /microphone|waiting/ })
        .count(),
    ).toBe(0);
    await page.keyboard.press("Escape");
    await row(page, "Volume").waitFor();
    expect(await page.locator(".result-flash").count()).toBe(0);
    expect(await rowValue(page, "Volume")).toBe("50");
    await opened.close();
  });

  it("takes the focus inside the stage, and Escape leaves it without a change", () =>
    expectFocusThenEscape("shout", ".shout .pill-button"));
});
