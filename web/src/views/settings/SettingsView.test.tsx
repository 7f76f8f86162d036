import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { demoHost } from "../../bridge/demoHost";
import type { Host } from "../../bridge/types";
import { nativeHost } from "../../bridge/nativeHost";
import { hostDouble } from "../../../test/hostDouble";
import { installSimulatedShell, type InstalledShell } from "../../../test/shellDouble";
import { untilDom, untilState } from "../../../test/until";
import { defaultSettings } from "../../stores/settings";
import { SettingsView } from "../SettingsView";
import { GameSwitches } from "./GameSwitches";
import { gameGroups, groupSwitches, groupWeights, type GameEntry } from "./gameGroups";
import { hostOf, partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest(() => ({ page: { host: hostOf(() => host) } }));
const { render } = parts;

// The full catalogue's shape: level pairs list volume before brightness.
const groupsTable: [key: string, settings: string[], title: string, note: string, weight?: number][] = [
  ["radios", ["volume", "brightness"], "Radio buttons", "Choose your desired volume / brightness level"],
  ["fill", ["volume", "brightness"], "Color it in", "Color in your desired volume / brightness level"],
  ["scantron", ["volume", "brightness"], "Answer sheet", "Scantron! fill out answers for levels"],
  ["dicepair", ["volume", "brightness"], "Two dice", "Can only ever produce 11 to 66, with gaps."],
  ["change", ["volume", "brightness"], "Change it", "Commits a random value the moment you press it."],
  ["mash", ["volume"], "Mash", "tap to increase, hold to decrease"],
  ["dice", ["volume"], "Dice", "roll for your desired volume level", 0.8],
  ["handwriting", ["volume"], "Handwriting", "write your desired volume level (or write us a message)"],
  ["launch", ["volume"], "Launch", "Catapult to your desired volume level"],
  ["pump", ["volume"], "Pump", "Pump air to reach your desired volume level"],
  ["calculate", ["volume"], "Calculate", "Calculate volume for your new volume level (you have no other choice)"],
  ["sideways", ["volume"], "Sideways", "drag right or left to make it go up or down"],
  ["shout", ["volume"], "Shout", "Asks for microphone access. Off until you turn it on.", 0],
  ["eclipse", ["brightness"], "Eclipse", "Drag the moon over the sun. However much light is left is the brightness."],
  ["runaway", ["mute"], "Catch it", "Unwinnable on purpose. Use the media keys if you actually need mute."],
  ["plug", ["wifi"], "Plug it in", "Plug in your wifi"],
  ["fishing", ["network"], "Go fishing", "On a Mac, asks for Location Services the first time."],
  ["forcequit", ["memory"], "Force Quit", "Really force quits what you knock off."],
];

// Half the fixture carries its text as a hint only, to show the fallback.
const fullCatalogue: GameEntry[] = groupsTable.flatMap(([key, settings, title, note, weight], row) =>
  settings.map((setting) => ({
    id: `${setting}.${key}`,
    setting,
    title,
    hint: row % 2 === 0 ? note : `${setting} hint`,
    ...(row % 2 === 0 ? {} : { note }),
    ...(weight === undefined ? {} : { weight }),
  })),
);

function switchesBy(weights: Record<string, number>) {
  return Object.fromEntries(groupSwitches(fullCatalogue, weights).map((s) => [s.group.title, s]));
}

describe("game groups", () => {
  it("makes the 18 groups in order with their titles, notes and ids", () => {
    const groups = gameGroups(fullCatalogue);
    expect(groups.map((g) => [g.key, g.title, g.note])).toEqual(groupsTable.map(([k, , t, n]) => [k, t, n]));
    expect(groups[0].ids).toEqual(["volume.radios", "brightness.radios"]);
    expect(groups[13].ids).toEqual(["brightness.eclipse"]);
  });

  it("starts with every group on but Shout, and locks the four single-game settings", () => {
    const switches = groupSwitches(fullCatalogue, {});
    expect(switches.filter((s) => !s.on).map((s) => s.group.title)).toEqual(["Shout"]);
    expect(switches.filter((s) => s.locked).map((s) => s.group.title)).toEqual([
      "Catch it",
      "Plug it in",
      "Go fishing",
      "Force Quit",
    ]);
  });

  it("gives every game of a group one weight per change", () => {
    const [radios] = gameGroups(fullCatalogue);
    expect(groupWeights(radios, false)).toEqual({ "volume.radios": 0, "brightness.radios": 0 });
    const shout = gameGroups(fullCatalogue).find((g) => g.key === "shout")!;
    expect(groupWeights(shout, true)).toEqual({ "volume.shout": 1 });
  });

  it("locks Eclipse once the other brightness games are off, and leaves volume free", () => {
    const off: Record<string, number> = {};
    for (const key of ["radios", "fill", "scantron", "dicepair"]) off[`brightness.${key}`] = 0;
    let by = switchesBy(off);
    expect(by["Change it"].locked).toBe(false);
    expect(by["Eclipse"].locked).toBe(false);
    // The level pairs still have their volume game, so they stay on.
    expect(by["Radio buttons"].on).toBe(true);
    by = switchesBy({ ...off, "brightness.change": 0 });
    expect(by["Eclipse"].locked).toBe(true);
    expect(by["Change it"]).toMatchObject({ on: true, locked: false });
    expect(by["Mash"].locked).toBe(false);
  });

  it("locks a level pair whose brightness game is the last one, though volume has others", () => {
    const off: Record<string, number> = { "brightness.eclipse": 0 };
    for (const key of ["radios", "fill", "scantron", "dicepair"]) off[`brightness.${key}`] = 0;
    expect(switchesBy(off)["Change it"].locked).toBe(true);
  });
});

let host: Host = demoHost;

let shell: InstalledShell | undefined;

beforeEach(() => {
  host = demoHost;
  parts.page.settings.setState({ ...defaultSettings(), hydrated: true });
});

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  vi.restoreAllMocks();
});

// The switch a group's title labels. Found from the title rather than by role
// and name: a role query works out the name of all 18 rows each time, which
// made a test of a dozen lookups take seconds of computing.
const gameSwitch = (title: string) => {
  const found = screen.getByText(title, { selector: ".settings-row-label" }).closest<HTMLElement>('[role="switch"]');
  expect(found).not.toBeNull();
  return found!;
};

describe("GameSwitches", () => {
  it("shows the groups as switches, locked ones with the reason, and ignores clicks on them", () => {
    render(<GameSwitches games={fullCatalogue} />);
    expect(screen.getAllByRole("switch")).toHaveLength(18);
    expect(gameSwitch("Shout")).toHaveAttribute("aria-checked", "false");
    const plug = gameSwitch("Plug it in");
    expect(plug).toHaveAttribute("aria-disabled", "true");
    expect(plug).toHaveAttribute("title", "Each setting keeps at least one game.");
    fireEvent.click(plug);
    expect(parts.page.settings.getState().gameWeights).toEqual({});
  });

  it("switches Shout on at weight 1, and Dice off and on again at 1, one call per change", () => {
    const setGameWeights = vi.spyOn(parts.page.settings.getState(), "setGameWeights");
    parts.page.settings.setState({ setGameWeights });
    render(<GameSwitches games={fullCatalogue} />);
    fireEvent.click(gameSwitch("Shout"));
    fireEvent.click(gameSwitch("Dice"));
    expect(gameSwitch("Dice")).toHaveAttribute("aria-checked", "false");
    fireEvent.click(gameSwitch("Dice"));
    fireEvent.click(gameSwitch("Radio buttons"));
    expect(setGameWeights.mock.calls).toEqual([
      [{ "volume.shout": 1 }],
      [{ "volume.dice": 0 }],
      [{ "volume.dice": 1 }],
      [{ "volume.radios": 0, "brightness.radios": 0 }],
    ]);
    expect(parts.page.settings.getState().gameWeights).toMatchObject({ "volume.shout": 1, "volume.dice": 1 });
  });

  it("locks Eclipse after the other brightness games are switched off in turn", () => {
    render(<GameSwitches games={fullCatalogue} />);
    for (const name of ["Radio buttons", "Color it in", "Answer sheet", "Two dice", "Change it"]) {
      expect(gameSwitch("Eclipse")).not.toHaveAttribute("data-locked");
      fireEvent.click(gameSwitch(name));
    }
    expect(gameSwitch("Eclipse")).toHaveAttribute("data-locked", "true");
    expect(gameSwitch("Mash")).not.toHaveAttribute("data-locked");
  });
});

describe("SettingsView", () => {
  it("writes each behaviour switch to its setting and opens the Games section on demand", async () => {
    render(<SettingsView />);
    for (const [name, field] of [
      ["Interaction sounds", "soundsEnabled"],
      ["Randomise games", "randomizeGames"],
      ["Launch at login", "launchAtLogin"],
      ["Share recommendations stats", "shareStats"],
    ] as const) {
      const before = parts.page.settings.getState()[field];
      fireEvent.click(screen.getByRole("switch", { name: new RegExp(`^${name}`) }));
      expect(parts.page.settings.getState()[field]).toBe(!before);
    }
    const disclosure = screen.getByRole("button", { name: "Games" });
    expect(disclosure).toHaveAttribute("aria-expanded", "false");
    expect(screen.queryByText("pick your poisons")).toBeNull();
    fireEvent.click(disclosure);
    expect(screen.getByText("pick your poisons")).toBeInTheDocument();
    // The registered games arrive from their own chunk.
    await untilDom(() => document.querySelectorAll(".game-weights .settings-row").length > 0);
    fireEvent.click(disclosure);
    expect(document.querySelector(".game-weights")).toBeNull();
  });

  // The whole way to the shell's login item.
  it("resets every setting and turns the login item off", async () => {
    shell = installSimulatedShell({ loginItem: true });
    host = nativeHost;
    parts.page.settings.setState({
      soundsEnabled: true,
      randomizeGames: false,
      shareStats: false,
      gameWeights: { "volume.shout": 1 },
    });
    render(<SettingsView />);
    await untilState(parts.page.settings, (s) => s.launchAtLogin);
    fireEvent.click(screen.getByRole("button", { name: "Reset all settings" }));
    await shell.until(() => !shell!.state.loginItem);
    const { hydrated: _h, ...state } = parts.page.settings.getState();
    expect(state).toMatchObject(defaultSettings());
  });

  it("outside the shell the launch switch only flips the setting", () => {
    render(<SettingsView />);
    fireEvent.click(screen.getByRole("switch", { name: /^Launch at login/ }));
    expect(parts.page.settings.getState().launchAtLogin).toBe(true);
  });

  it("lets the host turn the login item and draws what it shows, busy meanwhile", () => {
    const double = (host = hostDouble());
    render(<SettingsView />);
    const launch = screen.getByRole("switch", { name: /^Launch at login/ });
    fireEvent.click(launch);
    expect(double.calls.filter((c) => c.name === "turnLoginItem").map((c) => c.args)).toEqual([[true]]);
    const busy = launch.parentElement!;
    expect(busy).toHaveAttribute("data-busy", "false");
    expect(launch).toHaveAttribute("aria-checked", "false");
    act(() => double.loginSwitch!.busy(true));
    expect(busy).toHaveAttribute("data-busy", "true");
    act(() => {
      double.loginSwitch!.show(true);
      double.loginSwitch!.busy(false);
    });
    expect(busy).toHaveAttribute("data-busy", "false");
    expect(launch).toHaveAttribute("aria-checked", "true");
    expect(parts.page.settings.getState().launchAtLogin).toBe(true);
  });

  it("takes the login item's state from the host at mount", async () => {
    host = hostDouble({ loginItem: true });
    render(<SettingsView />);
    await untilState(parts.page.settings, (s) => s.launchAtLogin);
    await act(async () => {});
    expect(screen.getByRole("switch", { name: /^Launch at login/ })).toHaveAttribute("aria-checked", "true");
  });
});
