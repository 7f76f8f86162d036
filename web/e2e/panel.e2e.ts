import { afterAll, describe, expect, it } from "vitest";
import { nativeAnswers } from "../test/shellDouble";
import { closeHarness, openPage, type OpenedPage } from "./harness";

afterAll(closeHarness);

async function rowValues(opened: OpenedPage): Promise<Record<string, string>> {
  const rows = opened.page.locator(".setting-row");
  await rows.first().waitFor();
  const values: Record<string, string> = {};
  for (const row of await rows.all()) {
    values[(await row.locator(".setting-name").textContent()) ?? ""] =
      (await row.locator(".setting-value").textContent()) ?? "";
  }
  return values;
}

async function simulatedMarks(opened: OpenedPage): Promise<string[]> {
  return opened.page.locator('.setting-row:has(.setting-value[data-simulated="true"]) .setting-name').allTextContents();
}

describe("in a plain browser", () => {
  it("shows the demonstration defaults after the first refresh", async () => {
    const opened = await openPage("");
    await opened.page.locator(".setting-row", { hasText: "Memory" }).filter({ hasText: "GB" }).waitFor();
    expect(await rowValues(opened)).toEqual({
      Volume: "72",
      Mute: "off",
      Brightness: "61",
      "Wi-Fi": "on",
      Network: "Home",
      Memory: "14.1 GB",
    });
    expect(await simulatedMarks(opened)).toHaveLength(6);
    await opened.close();
  });

  it("reads the stored demonstration state", async () => {
    const opened = await openPage("", {
      localStorage: {
        "quibblepad.demo-state": JSON.stringify({ volume: 12, brightness: 34, network: "Guest" }),
      },
    });
    await opened.page.locator(".setting-row", { hasText: "Guest" }).waitFor();
    expect(await rowValues(opened)).toMatchObject({ Volume: "12", Brightness: "34", Network: "Guest" });
    await opened.close();
  });

  it("keeps the panel's own width in a wide window, doubled for the double-size game", async () => {
    const opened = await openPage("?game=memory.forcequit", { viewport: { width: 1200, height: 800 } });
    const page = opened.page;
    const width = () => page.locator(".panel-root").evaluate((root) => root.getBoundingClientRect().width);
    await page.locator(".setting-row").first().waitFor();
    expect(await width()).toBe(380);
    await page.locator(".setting-row", { hasText: "Memory" }).click();
    await page.locator('.panel[data-size="double"]').waitFor();
    expect(await width()).toBe(760);
    await page.keyboard.press("Escape");
    await page.locator(".panel:not([data-size])").waitFor();
    expect(await width()).toBe(380);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it("stores the progress envelope and the new level after a finished game", async () => {
    const opened = await openPage("?game=volume.radios");
    const page = opened.page;
    await page.locator(".setting-row", { hasText: "Volume" }).filter({ hasText: "72" }).click();
    await page.getByRole("radio", { name: "42" }).click();
    await page.locator(".result-flash").waitFor();
    await page.waitForFunction(() => localStorage.getItem("progress") !== null);
    expect(await page.evaluate(() => localStorage.getItem("progress"))).toBe(
      '{"state":{"completed":1,"promoShown":{}},"version":0}',
    );
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("quibblepad.demo-state") ?? "{}").volume === 42);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("quibblepad.demo-state")))!)).toEqual({
      volume: 42,
      muted: false,
      brightness: 61,
      wifi: true,
      network: "Home",
      saved: ["Home"],
    });
    // The finished game leaves the settings key alone: nothing of it changed.
    expect(await page.evaluate(() => localStorage.getItem("settings"))).toBeNull();
    await opened.close();
  });
});

describe("inside the shell", () => {
  it("asks for the capabilities and the six values and shows them as native", async () => {
    const opened = await openPage("", {
      shellDouble: {
        answers: nativeAnswers({
          volume: 35,
          brightness: 80,
          network: { ssid: "Office", hidden: false },
          memory: { used: 3 * 2 ** 30, total: 8 * 2 ** 30 },
        }),
      },
    });
    await opened.page.locator(".setting-row", { hasText: "3.0 GB" }).waitFor();
    expect(await rowValues(opened)).toEqual({
      Volume: "35",
      Mute: "off",
      Brightness: "80",
      "Wi-Fi": "on",
      Network: "Office",
      Memory: "3.0 GB",
    });
    expect(await simulatedMarks(opened)).toEqual([]);
    const commands = (await opened.shell()).calls
      .map((c) => c.cmd)
      .filter((c) => c === "capabilities" || c.startsWith("get_") || c.startsWith("set_"));
    expect(commands.filter((c) => c === "capabilities")).toHaveLength(1);
    expect([...new Set(commands)].sort()).toEqual(
      ["capabilities", "get_brightness", "get_memory", "get_muted", "get_network", "get_volume", "get_wifi"].sort(),
    );
    expect(opened.console.filter((line) => line.startsWith("warning"))).toEqual([]);
    await opened.close();
  });

  it("falls back to the simulated brightness after one warning and marks it with that value", async () => {
    const answers = nativeAnswers({ brightness: 80 });
    answers.get_brightness = { error: { kind: "platform", message: "no built-in display" } };
    const opened = await openPage("", { shellDouble: { answers } });
    const page = opened.page;
    await page.locator(".setting-row", { hasText: "Brightness" }).filter({ hasText: "61" }).waitFor();
    expect(opened.console.filter((line) => line.startsWith("warning"))).toEqual([
      "warning: [quibblepad] get_brightness failed, falling back to simulated brightness: platform: no built-in display",
    ]);
    expect(await simulatedMarks(opened)).toEqual(["Brightness"]);

    // Later openings keep the mark and never ask the machine for the brightness
    // again; the volume that changed meanwhile shows when the next refresh is in.
    await page.evaluate(() => {
      const shell = (
        window as unknown as {
          __QUIBBLEPAD_TEST_SHELL__: {
            config: { answers: Record<string, { result?: unknown }> };
            dispatch(e: string): void;
          };
        }
      ).__QUIBBLEPAD_TEST_SHELL__;
      shell.config.answers.get_volume = { result: 36 };
      shell.dispatch("panel://opened");
    });
    await page.locator(".setting-row", { hasText: "Volume" }).filter({ hasText: "36" }).waitFor();
    expect(await simulatedMarks(opened)).toEqual(["Brightness"]);
    const commands = (await opened.shell()).calls.map((c) => c.cmd);
    expect(commands.filter((c) => c === "get_brightness")).toHaveLength(1);
    expect(commands.filter((c) => c === "get_volume")).toHaveLength(2);
    await opened.close();
  });

  const simulatedNetwork = () => {
    const answers = nativeAnswers();
    answers.capabilities = {
      result: { ...(answers.capabilities.result as Record<string, string>), network: "simulated" },
    };
    return answers;
  };
  const failingNetwork = () => {
    const answers = nativeAnswers();
    answers.get_network = { error: { kind: "platform", message: "no wireless device" } };
    return answers;
  };
  const withheldName = () => nativeAnswers({ network: { ssid: null, hidden: true } });
  it.each([
    ["the network is simulated", "none", simulatedNetwork],
    ["the network reading fails", "none", failingNetwork],
    ["the system withholds the joined network's name", "hidden", withheldName],
  ])("when %s the network row reads %s", async (_what, shown, answers) => {
    const opened = await openPage("", { shellDouble: { answers: answers() } });
    // The first refresh sets every row at once.
    await opened.page.locator(".setting-row", { hasText: "Memory" }).filter({ hasText: "GB" }).waitFor();
    expect((await rowValues(opened)).Network).toBe(shown);
    await opened.close();
  });

  it("saves progress into the store file and tells every window", async () => {
    const opened = await openPage("?game=volume.radios", { shellDouble: { answers: nativeAnswers({ volume: 35 }) } });
    const page = opened.page;
    await page.locator(".setting-row", { hasText: "Volume" }).filter({ hasText: "35" }).click();
    await page.getByRole("radio", { name: "64" }).click();
    await page.locator(".result-flash").waitFor();
    await page.waitForFunction(() => {
      const shell = (window as unknown as { __QUIBBLEPAD_TEST_SHELL__: { emitted: unknown[] } })
        .__QUIBBLEPAD_TEST_SHELL__;
      return shell.emitted.length > 0;
    });
    const record = await opened.shell();
    expect(record.files["quibblepad.json"]?.progress).toBe('{"state":{"completed":1,"promoShown":{}},"version":0}');
    expect(record.emitted).toEqual([{ event: "settings://changed", payload: null }]);
    expect(record.calls.filter((c) => c.cmd === "set_volume").at(-1)?.args).toEqual({ value: 64 });
    await opened.close();
  });
});
