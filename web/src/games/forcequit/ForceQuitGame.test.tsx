import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { RunningApp } from "../../bridge/types";
import type { TowerLayoutMemory } from "../contexts";
import { memoryContext, withFakeGameClock } from "../../../test/gameContexts";
import { ForceQuitGame } from "./ForceQuitGame";

// Also restores Math.random after each test.
withFakeGameClock();

const GiB = 2 ** 30;
const app = (pid: number, name: string, gib: number, kind: RunningApp["kind"] = "app"): RunningApp => ({
  pid,
  name,
  kind,
  bundleId: kind === "app" ? `fun.${name}` : "",
  path: `/Applications/${name}.app`,
  startedAt: 0,
  bytes: gib * GiB,
});
// Not sorted by size, as the demonstration list is not.
const machine = () => [
  app(403, "Chatterbox", 1.0),
  app(401, "Wayfarer", 3.4),
  app(408, "Tunewell", 0.44),
  app(402, "qemu-lite", 1.9, "process"),
  app(405, "Sketchboard", 0.9),
];

const settle = () => act(async () => {});
const wait = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

// A game on a page of its own unless `page` is given.
async function game(options: { reducedMotion?: boolean; apps?: RunningApp[]; page?: TowerLayoutMemory } = {}) {
  const quit = deferred<void>();
  const made = memoryContext({
    reducedMotion: options.reducedMotion ?? true,
    listApps: vi.fn(() => Promise.resolve(options.apps ?? machine())),
    forceQuit: vi.fn(() => quit.promise),
    ...(options.page ? { towerLayouts: options.page } : {}),
  });
  const view = render(<ForceQuitGame ctx={made.ctx} />);
  await settle();
  const field = view.container.querySelector<HTMLElement>(".forcequit-field")!;
  const blocks = () => [...view.container.querySelectorAll<HTMLElement>(".forcequit-block")];
  const block = (name: string) => blocks().find((b) => b.querySelector(".forcequit-name")!.textContent === name)!;
  const note = () => view.container.querySelector(".forcequit-note")!.textContent;
  return { ...made, quit, view, field, blocks, block, note };
}

const labels = (blocks: HTMLElement[]) => blocks.map((b) => b.textContent);

describe("ForceQuitGame", () => {
  it("reads memory first, then stands the apps biggest first with their sizes", async () => {
    const list = deferred<RunningApp[]>();
    const made = memoryContext({ listApps: vi.fn(() => list.promise) });
    const view = render(<ForceQuitGame ctx={made.ctx} />);
    expect(screen.getByText("reading memory")).toBeInTheDocument();
    expect(view.container.querySelector(".forcequit-field")).toHaveFocus();
    expect(view.container.querySelector(".forcequit-head")!.textContent).toBe("Memory used 14.1 GB of 16 GB");
    list.resolve(machine());
    await settle();
    expect(screen.queryByText("reading memory")).toBeNull();
    const blocks = [...view.container.querySelectorAll<HTMLElement>(".forcequit-block")];
    expect(labels(blocks)).toEqual([
      "Wayfarer3.4 GB",
      "qemu-lite1.9 GB",
      "Chatterbox1.0 GB",
      "Sketchboard922 MB",
      "Tunewell451 MB",
    ]);
    expect(blocks.map((b) => b.dataset.kind)).toEqual(["app", "process", "app", "app", "app"]);
    expect(made.ctx.listApps).toHaveBeenCalledTimes(1);
  });

  it("with reduced motion asks for exactly the pressed block's app, and Yes quits it", async () => {
    const { ctx, quit, block, blocks, played } = await game();
    expect(document.querySelector(".forcequit-sling")).toBeNull();
    fireEvent.click(block("Chatterbox"));
    const sheet = screen.getByRole("alertdialog", {
      name: "Are you sure you want to force quit \u201cChatterbox\u201d?",
    });
    expect(sheet).toHaveTextContent("You will lose any unsaved changes.");
    expect(blocks().filter((b) => b.dataset.fallen === "true")).toEqual([block("Chatterbox")]);
    expect(screen.getByRole("button", { name: "Try again" })).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    expect(ctx.forceQuit).toHaveBeenCalledTimes(1);
    expect(ctx.forceQuit).toHaveBeenCalledWith(machine()[0]);
    expect(screen.getByRole("button", { name: "Quitting" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Try again" })).toBeDisabled();
    quit.resolve();
    await settle();
    expect(block("Chatterbox").dataset.gone).toBe("true");
    expect(played.at(-1)).toEqual(["pop", { gain: 1 }]);
    wait(159);
    expect(ctx.commit).not.toHaveBeenCalled();
    wait(1);
    expect(ctx.commit).toHaveBeenCalledTimes(1);
    expect(ctx.commit).toHaveBeenCalledWith("Chatterbox");
  });

  it("with reduced motion lets the keyboard press a block", async () => {
    const { block } = await game();
    const target = block("Tunewell");
    expect(target).toHaveAttribute("role", "button");
    expect(target).toHaveAccessibleName("Tunewell, 451 MB");
    target.focus();
    fireEvent.keyDown(target, { key: "a" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    fireEvent.keyDown(target, { key: "Enter" });
    expect(screen.getByRole("alertdialog")).toHaveAccessibleName(/\u201cTunewell\u201d/);
    expect(screen.getByRole("button", { name: "Try again" })).toHaveFocus();
  });

  it("makes the app come back bigger, last in the list, on a fresh tower", async () => {
    const { ctx, block, blocks, field, note, played } = await game();
    const tower = field.dataset.tower;
    const firstBlock = blocks()[0];
    fireEvent.click(block("Chatterbox"));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(labels(blocks())).toEqual([
      "Wayfarer3.4 GB",
      "qemu-lite1.9 GB",
      "Sketchboard922 MB",
      "Tunewell451 MB",
      "Chatterbox1.1 GB",
    ]);
    expect(blocks()[0]).not.toBe(firstBlock);
    expect(field.dataset.tower).not.toBe(tower);
    expect(blocks().some((b) => b.dataset.fallen)).toBe(false);
    expect(played.at(-1)).toEqual(["pump", { gain: 0.4 }]);
    expect(note()).toBe("it came back bigger");
    wait(1399);
    expect(note()).toBe("it came back bigger");
    wait(1);
    expect(note()).toBe("");
    // It grows again from its grown size.
    fireEvent.click(block("Chatterbox"));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(block("Chatterbox").textContent).toBe("Chatterbox1.3 GB");
    expect(ctx.forceQuit).not.toHaveBeenCalled();
  });

  it("says it would not go when the force quit is refused, and keeps every size", async () => {
    const { ctx, quit, block, blocks, field, note, view } = await game();
    const before = labels(blocks());
    const tower = field.dataset.tower;
    fireEvent.click(block("qemu-lite"));
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    quit.reject({ kind: "platform", message: "qemu-lite refused to quit" });
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(note()).toBe("it would not go");
    expect(view.container.textContent).not.toContain("refused");
    expect(labels(blocks())).toEqual(before);
    expect(field.dataset.tower).not.toBe(tower);
    wait(1000);
    expect(ctx.commit).not.toHaveBeenCalled();
    // Still playable: the next press asks again.
    fireEvent.click(block("Tunewell"));
    expect(screen.getByRole("alertdialog")).toHaveAccessibleName(/Tunewell/);
  });

  it("shows that nothing is running when the list cannot be read, and offers nothing", async () => {
    const made = memoryContext({ reducedMotion: true, listApps: vi.fn(() => Promise.reject(new Error("no"))) });
    const view = render(<ForceQuitGame ctx={made.ctx} />);
    await settle();
    expect(screen.getByText("nothing is running. suspicious.")).toBeInTheDocument();
    expect(view.container.querySelectorAll(".forcequit-block")).toHaveLength(0);
    fireEvent.pointerDown(view.container.querySelector(".forcequit-field")!);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("never draws the same layout first in two games running on one page; another page starts afresh", async () => {
    // Every draw takes the first candidate, so only the page's memory keeps a layout from coming first again.
    vi.spyOn(Math, "random").mockReturnValue(0);
    const page: TowerLayoutMemory = { lastFirst: null };
    const towers: string[] = [];
    for (let i = 0; i < 3; i++) {
      const { field, view } = await game({ page });
      towers.push(field.dataset.tower!);
      view.unmount();
    }
    expect(towers[1]).not.toBe(towers[0]);
    expect(towers[2]).not.toBe(towers[1]);
    expect(page.lastFirst).toBe(towers[2]);
    const fresh = await game();
    expect(fresh.field.dataset.tower).toBe(towers[0]);
  });

  it("with motion, shoots by dragging the pouch and offers the biggest block knocked off", async () => {
    // The first candidate of a fresh page's first draw: a column.
    vi.spyOn(Math, "random").mockReturnValue(0);
    const { field, blocks, played } = await game({ reducedMotion: false });
    expect(field.dataset.tower).toBe("column");
    // A press on a block does not choose it while the sling is there.
    fireEvent.click(blocks()[2]);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    // jsdom lays nothing out: client positions are the field's own.
    fireEvent.pointerDown(field, { clientX: 130, clientY: 460, pointerId: 1 });
    fireEvent.pointerMove(field, { clientX: 45, clientY: 505, pointerId: 1 });
    const dots = [...document.querySelectorAll(".forcequit-arc circle")];
    expect(dots).toHaveLength(90);
    wait(16);
    expect(dots.filter((d) => Number(d.getAttribute("r")) > 0).length).toBeGreaterThan(5);
    fireEvent.pointerUp(field, { clientX: 45, clientY: 505, pointerId: 1 });
    expect(played.map(([name]) => name)).toEqual(["tick", "whoosh"]);
    for (let t = 0; t < 3300 && !screen.queryByRole("alertdialog"); t += 16) wait(16);
    const fallen = blocks().filter((b) => b.dataset.fallen === "true");
    expect(fallen.map((b) => b.querySelector(".forcequit-name")!.textContent)).toEqual([
      "qemu-lite",
      "Chatterbox",
      "Sketchboard",
      "Tunewell",
    ]);
    expect(screen.getByRole("alertdialog")).toHaveAccessibleName(/\u201cqemu-lite\u201d/);
    expect(played.some(([name]) => name === "thud")).toBe(true);
    expect(blocks()[1].style.transform).not.toBe("");
  });

  it("stops everything when left, and ignores answers that come later", async () => {
    const list = deferred<RunningApp[]>();
    const early = memoryContext({ listApps: vi.fn(() => list.promise) });
    render(<ForceQuitGame ctx={early.ctx} />).unmount();
    list.resolve(machine());
    await settle();
    // React's own scheduling is done within a few fake milliseconds; a frame
    // loop still running would ask for the next frame for ever.
    wait(100);
    expect(vi.getTimerCount()).toBe(0);

    const { ctx, view, field } = await game({ reducedMotion: false });
    fireEvent.pointerDown(field, { clientX: 130, clientY: 460, pointerId: 1 });
    fireEvent.pointerUp(field, { clientX: 40, clientY: 470, pointerId: 1 });
    wait(200);
    view.unmount();
    wait(100);
    expect(vi.getTimerCount()).toBe(0);

    const asked = await game();
    fireEvent.click(asked.block("Wayfarer"));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    fireEvent.click(asked.block("Wayfarer"));
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    asked.view.unmount();
    // The note's clearing was still due.
    wait(100);
    expect(vi.getTimerCount()).toBe(0);
    asked.quit.resolve();
    await settle();
    wait(500);
    expect(asked.ctx.commit).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
    expect(ctx.commit).not.toHaveBeenCalled();
  });
});
