import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { catalogue } from "./catalogue";
import { allGames, registerAll, registerGame } from "./registry";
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

afterEach(() => {
  window.history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

// Every definition in registration order, one row each, with exactly its fields.
const volumeBrightness = (slug: string, fields: Record<string, unknown>) =>
  (["volume", "brightness"] as const).map((setting) => ({ id: `${setting}.${slug}`, kind: "level", setting, ...fields }));
const registryOrder: Record<string, unknown>[] = [
  ...volumeBrightness("radios", { title: "Radio buttons", hint: "Choose your desired volume / brightness level" }),
  ...volumeBrightness("fill", { title: "Color it in", hint: "Color in your desired volume / brightness level" }),
  ...volumeBrightness("scantron", { title: "Answer sheet", hint: "Scantron! fill out answers for levels" }),
  ...volumeBrightness("dicepair", { title: "Two dice", hint: "Roll your luck, range is only 11 to 66", note: "Can only ever produce 11 to 66, with gaps." }),
  ...volumeBrightness("change", { title: "Change it", hint: "Change your desired volume / brightness level", note: "Commits a random value the moment you press it." }),
  { id: "volume.dice", kind: "level", setting: "volume", title: "Dice", hint: "roll for your desired volume level", weight: 0.8 },
  { id: "volume.calculate", kind: "level", setting: "volume", title: "Calculate", hint: "Calculate volume for your new volume level (you have no other choice)" },
  { id: "mute.runaway", kind: "toggle", setting: "mute", title: "Catch it", hint: "Catch the button to mute / unmute", note: "Unwinnable on purpose. Use the media keys if you actually need mute." },
  { id: "wifi.plug", kind: "toggle", setting: "wifi", title: "Plug it in", hint: "Plug in your wifi", hintOff: "Unplug your wifi" },
];

// The volume games dealt by default, and a weight map giving every volume
// game but `keep` the weight `weight`.
const dealtVolumeIds = () =>
  allGames().filter((g) => g.setting === "volume" && (g.weight ?? 1) > 0).map((g) => g.id);
const volumeWeightsExcept = (keep: string[], weight: unknown = 0) =>
  Object.fromEntries(
    allGames().filter((g) => g.setting === "volume" && !keep.includes(g.id)).map((g) => [g.id, weight]),
  );

describe("registry", () => {
  it("refuses a second definition under the same id", () => {
    expect(() => registerGame(toggleGame("volume.radios", "volume"))).toThrow(
      'Duplicate game id "volume.radios". Ids must be unique.',
    );
  });

  it("registers the level pairs volume first, once however often it is called", async () => {
    const { allGames, gamesForSetting } = await import("./registry");
    registerAll();
    expect(allGames().map((g) => g.id)).toEqual(registryOrder.map((row) => row.id));
    expect(gamesForSetting("brightness").map((g) => g.id)).toEqual(
      registryOrder.filter((row) => row.setting === "brightness").map((row) => row.id),
    );
  });

  it.each(registryOrder)("$id carries exactly its own fields", (fields) => {
    const { Component, ...game } = allGames().find((g) => g.id === fields.id)!;
    expect(game).toStrictEqual(fields);
    // Each component is a lazy chunk, loaded when the game is dealt.
    expect(Component).toBeTypeOf("object");
  });
});

describe("the toggle games", () => {
  const toggleGames = [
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
  ];

  it("come right after the level games, mute before Wi-Fi", () => {
    const ids = catalogue().map((g) => g.id);
    const afterLevels = catalogue().findLastIndex((g) => g.kind === "level") + 1;
    expect(ids.slice(afterLevels, afterLevels + 2)).toEqual(toggleGames.map((g) => g.id));
  });

  it.each(toggleGames)("$id carries exactly its own fields", (fields) => {
    const { Component, ...game } = allGames().find((g) => g.id === fields.id)!;
    expect(game).toStrictEqual(fields);
    expect(Component).toBeTypeOf("object");
  });
});

describe("useSessionStore", () => {
  it("deals every volume game once per cycle and never the same twice in a row", () => {
    const { store } = makeSession();
    const eligible = dealtVolumeIds();
    const n = eligible.length;
    const opened: string[] = [];
    for (let i = 0; i < 4 * n; i++) {
      expect(store.getState().open("volume")).toBe(true);
      opened.push(store.getState().active!.game.id);
    }
    for (let cycle = 0; cycle < 4; cycle++) {
      expect(new Set(opened.slice(cycle * n, cycle * n + n))).toEqual(new Set(eligible));
    }
    for (let i = 1; i < opened.length; i++) expect(opened[i]).not.toBe(opened[i - 1]);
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
    const { store, state } = makeSession({
      gameWeights: { ...volumeWeightsExcept([], "x"), "volume.radios": 0, "volume.fill": -2, "volume.change": Number.NaN },
    });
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
