import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../test/shellDouble";
import { demoHost } from "./demoHost";
import { nativeHost } from "./nativeHost";
import { hasLegacyTutorialFlag } from "./welcomeFlag";

let shell: InstalledShell | undefined;

const envelope = (state: unknown) => JSON.stringify({ state, version: 0 });

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe("the welcome flag", () => {
  it.each([
    [envelope({ tutorialSeen: true }), true],
    [envelope({ tutorialSeen: "true" }), false],
    [envelope({ soundsEnabled: true }), false],
    [JSON.stringify({ tutorialSeen: true }), false],
    ["{not json", false],
    [{ state: { tutorialSeen: true } }, false],
    [undefined, false],
  ])("legacy flag of %j is %s", (value, want) => {
    expect(hasLegacyTutorialFlag(value)).toBe(want);
  });

  it.each([
    ["an empty file", {}, false],
    ["welcomeSeen true", { welcomeSeen: true }, true],
    ["welcomeSeen as the text true", { welcomeSeen: "true" }, false],
    ["a legacy tutorial flag", { settings: envelope({ tutorialSeen: true }) }, true],
  ])("inside the shell, %s counts as seen: %s", async (_label, file, want) => {
    shell = installSimulatedShell({ files: { "quibblepad.json": file } });
    expect(await nativeHost.hasSeenWelcome()).toBe(want);
  });

  it("inside the shell, an unreadable store counts as not seen and a failed write is ignored", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:store|load"] });
    expect(await nativeHost.hasSeenWelcome()).toBe(false);
    await expect(nativeHost.markWelcomeSeen()).resolves.toBeUndefined();
  });

  it("inside the shell, marking saves true in the file and tells no window", async () => {
    shell = installSimulatedShell();
    await nativeHost.markWelcomeSeen();
    expect(shell.files["quibblepad.json"]).toEqual({ welcomeSeen: true });
    expect(shell.emitted).toEqual([]);
  });

  it.each([
    ["true", true],
    ["1", false],
    [null, false],
  ])("in a browser, local storage %j counts as seen: %s", async (text, want) => {
    if (text !== null) localStorage.setItem("welcomeSeen", text);
    expect(await demoHost.hasSeenWelcome()).toBe(want);
  });

  it("in a browser, marking writes the text true", async () => {
    await demoHost.markWelcomeSeen();
    expect(localStorage.getItem("welcomeSeen")).toBe("true");
  });
});
