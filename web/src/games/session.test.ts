import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { catalogue } from "./catalogue";
import { seededChance } from "./chance";
import { gameWeight } from "./dealing";
import { gamesForSetting, registerAll, registerGame } from "./registry";
import { createSessionStore } from "./session";
import type { GameDefinition, SettingKey } from "./types";

function toggleGame(id: string, setting: SettingKey): GameDefinition {
  return { kind: "toggle", id, setting, title: id, hint: "", Component: () => null };
}

beforeAll(() => {
  registerAll();
});

function makeSession(settings: { randomizeGames?: boolean; gameWeights?: Record<string, unknown> } = {}) {
  const state = { randomizeGames: true, gameWeights: {} as Record<string, unknown>, ...settings };
  const recordFinishedGame = vi.fn();
  const store = createSessionStore({ dealingSettings: () => state, recordFinishedGame });
  return { store, state, recordFinishedGame };
}

// User weights that switch off every volume game but the given ones.
function volumeWeightsExcept(ids: string[]): Record<string, number> {
  return Object.fromEntries(
    gamesForSetting("volume")
      .filter((g) => !ids.includes(g.id))
      .map((g) => [g.id, 0]),
  );
}

afterEach(() => {
  window.history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

describe("registry", () => {
  it("refuses a second definition under the same id", () => {
    expect(() => registerGame(toggleGame("volume.radios", "volume"))).toThrow(
      'Duplicate game id "volume.radios". Ids must be unique.',
    );
  });

  // Every definition in registration order, exactly as registered (without its view).
  const levelPair = (slug: string, fields: Record<string, string>) =>
    (["volume", "brightness"] as const).map((setting) => ({
      kind: "level",
      id: `${setting}.${slug}`,
      setting,
      ...fields,
    }));
  const definitions = [
    ...levelPair("radios", {
      title: "Radio buttons",
      hint: "Choose your desired volume / brightness level",
    }),
    ...levelPair("fill", {
      title: "Color it in",
      hint: "Color in your desired volume / brightness level",
    }),
    ...levelPair("scantron", {
      title: "Answer sheet",
      hint: "Scantron! fill out answers for levels",
    }),
    ...levelPair("dicepair", {
      title: "Two dice",
      hint: "Roll your luck, range is only 11 to 66",
      note: "Can only ever produce 11 to 66, with gaps.",
    }),
    ...levelPair("change", {
      title: "Change it",
      hint: "Change your desired volume / brightness level",
      note: "Commits a random value the moment you press it.",
    }),
    { kind: "level", id: "volume.mash", setting: "volume", title: "Mash", hint: "tap to increase, hold to decrease" },
    {
      kind: "level",
      id: "volume.dice",
      setting: "volume",
      title: "Dice",
      hint: "roll for your desired volume level",
      weight: 0.8,
    },
    {
      kind: "level",
      id: "volume.handwriting",
      setting: "volume",
      title: "Handwriting",
      hint: "write your desired volume level (or write us a message)",
      weight: 0.7,
    },
    {
      kind: "level",
      id: "volume.launch",
      setting: "volume",
      title: "Launch",
      hint: "Catapult to your desired volume level",
    },
    {
      kind: "level",
      id: "volume.pump",
      setting: "volume",
      title: "Pump",
      hint: "Pump air to reach your desired volume level",
    },
    {
      kind: "level",
      id: "volume.calculate",
      setting: "volume",
      title: "Calculate",
      hint: "Calculate volume for your new volume level (you have no other choice)",
    },
    {
      kind: "level",
      id: "volume.sideways",
      setting: "volume",
      title: "Sideways",
      hint: "drag right or left to make it go up or down",
    },
    {
      kind: "level",
      id: "volume.shout",
      setting: "volume",
      title: "Shout",
      hint: "Shout your desired volume level, we will mimic",
      note: "Asks for microphone access. Off until you turn it on.",
      weight: 0,
    },
    {
      kind: "level",
      id: "brightness.eclipse",
      setting: "brightness",
      title: "Eclipse",
      hint: "Drag the moon over the sun. However much light is left is the brightness.",
    },
    {
      id: "mute.runaway",
      kind: "toggle",
      setting: "mute",
      title: "Catch it",
      hint: "Catch the button to mute / unmute",
      note: "Unwinnable on purpose. Use the media keys if you actually need mute.",
    },
    {
      id: "wifi.plug",
      kind: "toggle",
      setting: "wifi",
      title: "Plug it in",
      hint: "Plug in your wifi",
      hintOff: "Unplug your wifi",
    },
    {
      id: "network.fishing",
      kind: "network",
      setting: "network",
      title: "Go fishing",
      hint: "Hold to let the line out",
      note: "On a Mac, asks for Location Services the first time. macOS hides Wi-Fi network names without it.",
    },
    {
      id: "memory.forcequit",
      kind: "memory",
      setting: "memory",
      title: "Force Quit",
      hint: "Knock an app off the tower",
      note: "Really force quits what you knock off, apps and processes alike. Unsaved work goes with it.",
      size: "double",
      loading: { head: expect.any(Function), text: "reading memory" },
    },
  ];

  it("registers every game once, in its order, with exactly its own fields", async () => {
    const { allGames } = await import("./registry");
    registerAll();
    const registered = allGames().map(({ Component, ...definition }) => {
      expect(Component).toBeTypeOf("object");
      return definition;
    });
    expect(registered).toStrictEqual(definitions);
    expect(catalogue().map((g) => g.id)).toEqual(definitions.map((d) => d.id));
  });

  it("lists a setting's games in registration order", () => {
    expect(gamesForSetting("brightness").map((g) => g.id)).toEqual(
      definitions.filter((d) => d.setting === "brightness").map((d) => d.id),
    );
  });
});

describe("the session store", () => {
  it("deals every volume game once per cycle and never the same twice in a row", () => {
    const { store } = makeSession();
    const eligible = gamesForSetting("volume").filter((g) => gameWeight(g) > 0).length;
    expect(eligible).toBeGreaterThanOrEqual(3);
    const opened: string[] = [];
    for (let i = 0; i < eligible * 4; i++) {
      expect(store.getState().open("volume")).toBe(true);
      opened.push(store.getState().active!.game.id);
    }
    for (let cycle = 0; cycle < 4; cycle++) {
      expect(new Set(opened.slice(cycle * eligible, (cycle + 1) * eligible)).size).toBe(eligible);
    }
    for (let i = 1; i < opened.length; i++) expect(opened[i]).not.toBe(opened[i - 1]);
  });

  it("never deals Shout with the default weights, and deals it once it has a weight", () => {
    const { store, state } = makeSession();
    const eligible = gamesForSetting("volume").filter((g) => g.id !== "volume.shout").length;
    const opened = new Set<string>();
    for (let i = 0; i < 3 * eligible; i++) {
      store.getState().open("volume");
      opened.add(store.getState().active!.game.id);
    }
    expect(opened.has("volume.shout")).toBe(false);
    state.gameWeights = { "volume.shout": 1 };
    for (let i = 0; i <= eligible; i++) {
      store.getState().open("volume");
      opened.add(store.getState().active!.game.id);
    }
    expect(opened.has("volume.shout")).toBe(true);
  });

  it("keeps the last 8 ids and counts the keys from 1", () => {
    const { store } = makeSession({ randomizeGames: false });
    for (let i = 0; i < 9; i++) store.getState().open("brightness");
    const { history, active } = store.getState();
    expect(history.brightness).toHaveLength(8);
    expect(history.brightness!.every((id) => id === "brightness.radios")).toBe(true);
    expect(active!.key).toBe(9);
  });

  it("opens the first game with a weight when random dealing is off and leaves the cycle alone", () => {
    const { store } = makeSession({ randomizeGames: false, gameWeights: { "volume.radios": 0 } });
    store.getState().open("volume");
    expect(store.getState().active!.game.id).toBe("volume.fill");
    store.getState().open("volume");
    expect(store.getState().active!.game.id).toBe("volume.fill");
    expect(store.getState().dealt).toEqual({});
  });

  it("alternates between two eligible games", () => {
    const { store } = makeSession({ gameWeights: volumeWeightsExcept(["volume.radios", "volume.change"]) });
    const opened: string[] = [];
    for (let i = 0; i < 6; i++) {
      store.getState().open("volume");
      opened.push(store.getState().active!.game.id);
    }
    expect(new Set(opened)).toEqual(new Set(["volume.radios", "volume.change"]));
    for (let i = 1; i < opened.length; i++) expect(opened[i]).not.toBe(opened[i - 1]);
  });

  it("opens the mute row's only game, Catch it, every time", () => {
    const { store } = makeSession();
    for (let i = 0; i < 3; i++) {
      expect(store.getState().open("mute")).toBe(true);
      expect(store.getState().active!.game.id).toBe("mute.runaway");
    }
  });

  it("opens nothing and changes nothing without an eligible game", () => {
    const unusable = [0, -2, "x", Number.NaN, Infinity];
    const gameWeights: Record<string, unknown> = { "network.fishing": 0 };
    gamesForSetting("volume").forEach((g, i) => (gameWeights[g.id] = unusable[i % unusable.length]));
    const { store, state } = makeSession({ gameWeights });
    const before = store.getState();
    expect(store.getState().open("volume")).toBe(false);
    expect(store.getState().open("network")).toBe(false);
    expect(store.getState()).toBe(before);
    // The key counter did not move either.
    state.gameWeights = {};
    store.getState().open("volume");
    expect(store.getState().active!.key).toBe(1);
  });

  it("opens the forced game whatever its weight, only for its own setting", () => {
    window.history.replaceState(null, "", "/?game=volume.change");
    const { store } = makeSession({ gameWeights: { "volume.change": 0 } });
    for (let i = 0; i < 3; i++) {
      expect(store.getState().open("volume")).toBe(true);
      expect(store.getState().active!.game.id).toBe("volume.change");
    }
    expect(store.getState().dealt).toEqual({});
    // Forced openings are remembered like any other.
    expect(store.getState().history).toEqual({ volume: Array(3).fill("volume.change") });
    expect(store.getState().open("mute")).toBe(false);
    expect(store.getState().open("brightness")).toBe(false);
    expect(store.getState().active!.setting).toBe("volume");
  });

  it.each([
    ["a mistyped id", "/?game=volume.nosuch", 1],
    ["another setting's game", "/?game=volume.change", 0],
    ["no forced game", "/", 0],
  ])("warns once about %s, naming every game there is", (_case, address, warnings) => {
    window.history.replaceState(null, "", address);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { store } = makeSession();
    for (const setting of ["mute", "wifi", "mute"] as const) store.getState().open(setting);
    expect(warn).toHaveBeenCalledTimes(warnings);
    if (warnings === 0) return;
    const [message] = warn.mock.calls[0];
    expect(message).toContain('"volume.nosuch"');
    for (const game of catalogue()) expect(message).toContain(game.id);
    expect(store.getState().active).toBeNull();
  });

  it("finishes with a result, records it, and clears the flash on the next opening", () => {
    const { store, recordFinishedGame } = makeSession();
    store.getState().open("volume");
    store.getState().finish({ setting: "volume", label: "42%" });
    expect(recordFinishedGame).toHaveBeenCalledTimes(1);
    expect(store.getState().active).toBeNull();
    expect(store.getState().result).toEqual({ setting: "volume", label: "42%" });
    store.getState().open("volume");
    expect(store.getState().result).toBeNull();
    store.getState().cancel();
    expect(store.getState().active).toBeNull();
    expect(recordFinishedGame).toHaveBeenCalledTimes(1);
    store.getState().finish({ setting: "mute", label: "Muted" });
    store.getState().clearResult();
    expect(store.getState().result).toBeNull();
  });

  const draws = (random: () => number, count = 4) => Array.from({ length: count }, () => random());

  it("deals from a source of its own and hands the game sources that each start at the seed the address names", () => {
    window.history.replaceState(null, "", "/?seed=7");
    const seeded = draws(seededChance(7), 8);
    const { store } = makeSession();
    store.getState().open("volume");
    const first = store.getState().active!;
    // The game draws; so does the rest of the page; neither reaches the view's
    // next mount, nor the next opening.
    draws(first.chances(), 5);
    draws(Math.random, 3);
    expect(draws(first.chances(), 8)).toEqual(seeded);
    store.getState().cancel();
    store.getState().open("volume");
    expect(draws(store.getState().active!.chances(), 8)).toEqual(seeded);
    const again = makeSession().store;
    again.getState().open("volume");
    expect(again.getState().active!.game.id).toBe(first.game.id);
  });

  it("draws on the page's own randomness when the address names no seed", () => {
    window.history.replaceState(null, "", "/?game=volume.change");
    vi.spyOn(Math, "random").mockReturnValue(0.25);
    const { store } = makeSession();
    store.getState().open("volume");
    expect(draws(store.getState().active!.chances(), 2)).toEqual([0.25, 0.25]);
  });

  it("gives a reopened game a new key", () => {
    const { store } = makeSession({ randomizeGames: false });
    store.getState().open("volume");
    const first = store.getState().active!;
    store.getState().cancel();
    store.getState().open("volume");
    const second = store.getState().active!;
    expect(first.key).toBe(1);
    expect(second.key).toBe(2);
    expect(second.game).toBe(first.game);
  });
});
