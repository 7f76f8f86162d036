import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RunningApp } from "../../bridge/types";
import type { MemoryContext, TowerLayoutMemory } from "../contexts";
import { memoryContext } from "../../../test/gameContexts";
import { ForceQuitPlay, towerFor } from "./play";
import { layoutKey } from "./tower";

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

const GiB = 2 ** 30;
const app = (pid: number, name: string, gib: number): RunningApp => ({
  pid,
  name,
  kind: "app",
  bundleId: `fun.${name}`,
  path: `/Applications/${name}.app`,
  startedAt: 0,
  bytes: gib * GiB,
});
const machine = () => [app(1, "Chatterbox", 1), app(2, "Wayfarer", 3), app(3, "Tunewell", 2), app(4, "Sketchboard", 2)];

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

const answered = () => vi.advanceTimersByTimeAsync(0);

// An opened game whose draws take the first candidate; forceQuit answers when the test says.
async function opened(overrides: Partial<MemoryContext> = {}) {
  const quit = deferred<void>();
  const made = memoryContext({
    reducedMotion: true,
    random: () => 0,
    listApps: vi.fn(() => Promise.resolve(machine())),
    forceQuit: vi.fn(() => quit.promise),
    ...overrides,
  });
  const play = new ForceQuitPlay(made.ctx);
  const line = document.createElement("span");
  play.note.attach(line);
  const leave = play.open();
  await answered();
  const named = (name: string) => play.state.apps!.find((a) => a.name === name)!;
  const tower = () => towerFor(play.state.apps, play.state.layout, made.ctx.bounds);
  return { ...made, play, quit, leave, named, tower, note: () => line.textContent };
}

describe("ForceQuitPlay", () => {
  it("opens on the apps biggest first, never under the layout its page's previous game drew first", async () => {
    const page: TowerLayoutMemory = { lastFirst: null };
    const first = await opened({ towerLayouts: page });
    expect(first.play.state.phase).toBe("aiming");
    expect(first.play.state.apps!.map((a) => a.name)).toEqual(["Wayfarer", "Tunewell", "Sketchboard", "Chatterbox"]);
    expect(first.tower().map((b) => b.app.name)).toEqual(["Wayfarer", "Tunewell", "Sketchboard", "Chatterbox"]);
    const drawnFirst = layoutKey(first.play.state.layout);
    expect(page.lastFirst).toBe(drawnFirst);
    first.leave();

    const second = await opened({ towerLayouts: page });
    expect(layoutKey(second.play.state.layout)).not.toBe(drawnFirst);
    expect(page.lastFirst).toBe(layoutKey(second.play.state.layout));
    // A page of its own knows nothing of the other page's games.
    const elsewhere = await opened();
    expect(layoutKey(elsewhere.play.state.layout)).toBe(drawnFirst);
  });

  it("ignores a list that arrives after the game was left, and leaves the page's memory alone", async () => {
    const list = deferred<RunningApp[]>();
    const page: TowerLayoutMemory = { lastFirst: "gate" };
    const { play, leave } = await opened({ listApps: () => list.promise, towerLayouts: page });
    expect(play.state.phase).toBe("loading");
    leave();
    list.resolve(machine());
    await answered();
    expect(play.state).toMatchObject({ phase: "loading", apps: null });
    expect(page.lastFirst).toBe("gate");
  });

  it("aims at an empty field when the list cannot be read", async () => {
    const { play } = await opened({ listApps: () => Promise.reject(new Error("no")) });
    expect(play.state).toMatchObject({ phase: "aiming", apps: [] });
    expect(towerFor(play.state.apps, play.state.layout, { width: 760, height: 536 })).toEqual([]);
  });

  it.each([
    { knocked: ["Chatterbox", "Tunewell", "Wayfarer"], chosen: "Wayfarer", marked: [2, 3, 1] },
    // Equal sizes: the first in tower order.
    { knocked: ["Sketchboard", "Tunewell"], chosen: "Tunewell", marked: [3, 4] },
    { knocked: ["Chatterbox"], chosen: "Chatterbox", marked: [1] },
  ])("asks about the biggest of $knocked knocked off and marks them all", async ({ knocked, chosen, marked }) => {
    const { play, tower, note } = await opened();
    play.judged(tower().filter((b) => knocked.includes(b.app.name)));
    expect(play.state.phase).toBe("asking");
    expect(play.state.chosen!.name).toBe(chosen);
    expect(play.state.marked).toEqual(marked);
    expect(note()).toBe("");
  });

  it("asks about the biggest knocked off even when it stands last after coming back bigger", async () => {
    const { play, named, tower } = await opened();
    play.pick(named("Wayfarer"));
    play.tryAgain();
    play.judged(tower().filter((b) => ["Tunewell", "Wayfarer"].includes(b.app.name)));
    expect(play.state.chosen!.name).toBe("Wayfarer");
    expect(play.state.marked).toEqual([3, 2]);
  });

  it("says missed when a launch knocks nothing off, and keeps aiming at the same tower", async () => {
    const { play, note } = await opened();
    const before = play.state;
    play.judged([]);
    expect(play.state).toBe(before);
    expect(note()).toBe("missed");
  });

  it("lets a block be picked only with reduced motion and only while aiming", async () => {
    const still = await opened({ reducedMotion: false });
    still.play.pick(still.named("Tunewell"));
    expect(still.play.state.phase).toBe("aiming");

    const { play, named } = await opened();
    play.pick(named("Tunewell"));
    play.pick(named("Wayfarer"));
    expect(play.state).toMatchObject({ phase: "asking", chosen: named("Tunewell"), marked: [3] });
  });

  it("quits the chosen app once, hides it and commits 160 ms after it went", async () => {
    const { ctx, play, quit, named, played } = await opened();
    play.quit();
    expect(ctx.forceQuit).not.toHaveBeenCalled();
    play.pick(named("Tunewell"));
    play.quit();
    play.quit();
    play.tryAgain();
    expect(ctx.forceQuit).toHaveBeenCalledTimes(1);
    expect(ctx.forceQuit).toHaveBeenCalledWith(named("Tunewell"));
    expect(play.state.phase).toBe("quitting");
    quit.resolve();
    await answered();
    expect(play.state.gonePid).toBe(3);
    expect(played).toEqual([["pop", { gain: 1 }]]);
    vi.advanceTimersByTime(159);
    expect(ctx.commit).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ctx.commit).toHaveBeenCalledWith("Tunewell");
  });

  it("shows nothing of a force quit that succeeds after the game was left", async () => {
    const { ctx, play, quit, named, played, leave } = await opened();
    play.pick(named("Wayfarer"));
    play.quit();
    leave();
    quit.resolve();
    await answered();
    vi.advanceTimersByTime(1000);
    expect(play.state.gonePid).toBeNull();
    expect(played).toEqual([]);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("rebuilds the same apps under another layout when the force quit is refused", async () => {
    const { ctx, play, quit, named, note } = await opened();
    const { apps, layout, rebuild } = play.state;
    play.pick(named("Wayfarer"));
    play.quit();
    quit.reject({ kind: "platform", message: "refused" });
    await answered();
    expect(play.state).toMatchObject({ phase: "aiming", chosen: null, marked: [], rebuild: rebuild + 1 });
    expect(play.state.apps).toBe(apps);
    expect(layoutKey(play.state.layout)).not.toBe(layoutKey(layout));
    expect(note()).toBe("it would not go");
    vi.advanceTimersByTime(1000);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("brings the chosen app back bigger, last in the list, under another layout", async () => {
    const { play, named, note, played } = await opened();
    const { layout, rebuild } = play.state;
    play.pick(named("Wayfarer"));
    play.tryAgain();
    expect(play.state.apps!.map((a) => [a.name, a.bytes / GiB])).toEqual([
      ["Tunewell", 2],
      ["Sketchboard", 2],
      ["Chatterbox", 1],
      ["Wayfarer", 3 * 1.15],
    ]);
    expect(play.state).toMatchObject({ phase: "aiming", chosen: null, marked: [], rebuild: rebuild + 1 });
    expect(layoutKey(play.state.layout)).not.toBe(layoutKey(layout));
    expect(played).toEqual([["pump", { gain: 0.4 }]]);
    expect(note()).toBe("it came back bigger");
    // Not asked: nothing comes back.
    play.tryAgain();
    expect(play.state.rebuild).toBe(rebuild + 1);
  });

  it("tells its subscribers of every change until they leave", async () => {
    const { play, named } = await opened();
    const heard = vi.fn();
    const stop = play.subscribe(heard);
    play.pick(named("Chatterbox"));
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
    play.tryAgain();
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
