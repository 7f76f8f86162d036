import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { JoinError } from "../../bridge/shared";
import type { WifiNetwork } from "../../bridge/types";
import { wifiNetwork as net } from "../../../test/wifiNetworks";
import { networkContext, withFakeGameClock } from "../../../test/gameContexts";
import { FishingGame } from "./FishingGame";

withFakeGameClock();

const root = (container: HTMLElement) => container.querySelector(".fishing") as HTMLElement;
const phase = (container: HTMLElement) => root(container).dataset.phase;
const advance = async (ms: number) => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
};

const translateY = (element: Element) =>
  Number(/translate\(-?[\d.]+ (-?[\d.]+)\)/.exec(element.getAttribute("transform")!)![1]);

// Works the line with Space to keep the hook at the first fish's depth until
// a fish bites and has been lifted onto the card (at most `ms`).
async function fishUntilAsked(container: HTMLElement, ms = 15_000) {
  let down = false;
  for (let t = 0; t < ms && phase(container) !== "asking"; t += 16) {
    const fish = container.querySelector(".fishing-fish");
    const below = fish && translateY(container.querySelector(".fishing-hook")!) < translateY(fish);
    const press = phase(container) === "fishing" && !!below;
    if (press !== down) fireEvent[press ? "keyDown" : "keyUp"](window, { key: " ", code: "Space" });
    down = press;
    await advance(16);
  }
  if (down) fireEvent.keyUp(window, { key: " ", code: "Space" });
  expect(phase(container)).toBe("asking");
}

// Opens the game on one network with reduced motion and lands it on the card.
async function catchOne(network: WifiNetwork, join: () => Promise<void> = async () => {}) {
  const made = networkContext({
    reducedMotion: true,
    scan: vi.fn(async () => [network]),
    join: vi.fn(join),
  });
  const view = render(<FishingGame ctx={made.ctx} />);
  await advance(20);
  expect(phase(view.container)).toBe("fishing");
  await fishUntilAsked(view.container);
  return { ...made, view };
}

const question = (container: HTMLElement) => container.querySelector(".fishing-question");

describe("opening", () => {
  it("with Wi-Fi off shows a frozen pond, never scans and ignores presses", async () => {
    const { ctx } = networkContext({ wifiOn: false });
    const view = render(<FishingGame ctx={ctx} />);
    await advance(100);
    const hook = view.container.querySelector(".fishing-hook")!.getAttribute("transform");
    fireEvent.pointerDown(root(view.container), { pointerId: 1 });
    fireEvent.keyDown(window, { key: " ", code: "Space" });
    await advance(500);
    expect(phase(view.container)).toBe("frozen");
    expect(screen.getByText("frozen over")).toHaveClass("fishing-status");
    expect(view.container.querySelector(".fishing-water")).toHaveAttribute("data-frozen", "true");
    expect(view.container.querySelector(".fishing-hook")!.getAttribute("transform")).toBe(hook);
    expect(ctx.scan).not.toHaveBeenCalled();
  });

  it.each([
    ["the scan rejects", () => Promise.reject(new Error("scan failed"))],
    ["only the joined network and an unnamed one are found", async () => [net("Home", true), net("", false)]],
  ])("shows nothing biting when %s", async (_, scan) => {
    const { ctx } = networkContext({ current: "Home", scan: vi.fn(scan) });
    const view = render(<FishingGame ctx={ctx} />);
    expect(screen.getByText("scanning")).toBeInTheDocument();
    await advance(20);
    expect(phase(view.container)).toBe("empty");
    expect(screen.getByText("nothing biting")).toBeInTheDocument();
    expect(ctx.scan).toHaveBeenCalledTimes(1);
  });

  it("draws one fish per chosen network, a padlock on the secured, and takes the focus", async () => {
    const scan = [net("Home", true), net("Cafe", true), net("Airport_Free", false), net("Pretty Fly for a WiFi", true)];
    const { ctx } = networkContext({ current: "Home", scan: vi.fn(async () => scan) });
    const view = render(<FishingGame ctx={ctx} />);
    expect(root(view.container)).toHaveFocus();
    await advance(20);
    const fish = [...view.container.querySelectorAll("[data-ssid]")];
    expect(fish.map((f) => [f.getAttribute("data-ssid"), f.querySelector(".fishing-name")!.textContent])).toEqual([
      ["Cafe", "Cafe"],
      ["Pretty Fly for a WiFi", "Pretty Fly for …"],
      ["Airport_Free", "Airport_Free"],
    ]);
    expect(fish.map((f) => f.querySelectorAll(".fishing-shackle").length)).toEqual([1, 1, 0]);
    expect(view.container.querySelector("svg")).toHaveAttribute("viewBox", "0 0 380 268");
  });
});

describe("holding the line", () => {
  it("lowers the hook while the pointer is held and raises it when let go", async () => {
    const { ctx } = networkContext({ reducedMotion: true, scan: vi.fn(async () => [net("Guest", false)]) });
    const view = render(<FishingGame ctx={ctx} />);
    await advance(20);
    const hookY = () =>
      Number(
        /translate\([\d.]+ ([\d.]+)\)/.exec(
          view.container.querySelector(".fishing-hook")!.getAttribute("transform")!,
        )![1],
      );
    fireEvent.pointerDown(root(view.container), { pointerId: 3 });
    await advance(500);
    expect(hookY()).toBeGreaterThan(42 + 130 * 0.4);
    fireEvent.pointerUp(root(view.container), { pointerId: 3 });
    await advance(400);
    expect(hookY()).toBe(42);
  });

  it("takes Space only while fishing, so a space can be typed into the password", async () => {
    const { view } = await catchOne(net("Cafe", true));
    const onCard = new KeyboardEvent("keydown", { key: " ", code: "Space", cancelable: true });
    window.dispatchEvent(onCard);
    expect(onCard.defaultPrevented).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Refish" }));
    expect(phase(view.container)).toBe("fishing");
    const fishing = new KeyboardEvent("keydown", { key: " ", code: "Space", cancelable: true });
    window.dispatchEvent(fishing);
    expect(fishing.defaultPrevented).toBe(true);
  });
});

describe("the card", () => {
  it("asks to connect, lights the signal bars with a detent each, and refishes", async () => {
    const { played, view } = await catchOne(net("Neighbours_5G", true, { rssi: -70 }));
    expect(question(view.container)).toHaveTextContent(/^Connect to Neighbours_5G\?$/);
    expect(question(view.container)!.querySelector(".fishing-ssid")).toHaveTextContent("Neighbours_5G");
    expect(screen.getByRole("img", { name: "2 of 4 bars" })).toBeInTheDocument();
    const bars = [...view.container.querySelectorAll(".fishing-bar")].map((b) => b.getAttribute("data-on"));
    expect(bars).toEqual(["true", "true", "false", "false"]);
    await advance(0);
    expect(played.filter(([name]) => name === "detent")).toEqual([
      ["detent", { gain: 0.5, rate: 1 }],
      ["detent", { gain: 0.5, rate: 1.12 }],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Refish" }));
    expect(phase(view.container)).toBe("fishing");
    expect(played.at(-1)).toEqual(["pop", { gain: 0.5 }]);
    expect(view.container.querySelector(".fishing-card")).toBeNull();
  });

  it.each([
    ["an open network", net("Airport_Free", false), undefined],
    ["a saved secured network", net("Guest", true, { saved: true }), undefined],
  ])("joins %s at once without a password and commits its name 260 ms after", async (_, network) => {
    const { ctx, played } = await catchOne(network);
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    expect(screen.getByRole("button", { name: "Joining" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Refish" })).toBeDisabled();
    expect(ctx.join).toHaveBeenCalledWith(network.ssid, undefined);
    await advance(0);
    expect(played.at(-1)).toEqual(["lock", undefined]);
    await advance(259);
    expect(ctx.commit).not.toHaveBeenCalled();
    await advance(1);
    expect(ctx.commit).toHaveBeenCalledWith(network.ssid);
    expect(ctx.commit).toHaveBeenCalledTimes(1);
  });

  it("asks an unsaved secured network for a password and joins with what was typed", async () => {
    const { ctx, view } = await catchOne(net("Cafe_WiFi", true));
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    expect(phase(view.container)).toBe("password");
    const field = screen.getByLabelText("Password for Cafe_WiFi");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("placeholder", "password");
    expect(field).toHaveAttribute("type", "password");
    const submit = screen.getByRole("button", { name: "Join" });
    expect(submit).toBeDisabled();
    // An empty submit does nothing; no way back to the pond is offered.
    fireEvent.submit(field.closest("form")!);
    expect(ctx.join).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: "Refish" })).toBeNull();
    fireEvent.change(field, { target: { value: "pass word" } });
    fireEvent.click(submit);
    expect(ctx.join).toHaveBeenCalledWith("Cafe_WiFi", "pass word");
    expect(field).toBeDisabled();
    expect(screen.getByRole("button", { name: "Joining" })).toBeDisabled();
    await advance(260);
    expect(ctx.commit).toHaveBeenCalledWith("Cafe_WiFi");
  });

  it.each([
    ["a join error", new JoinError("could not join Cafe_WiFi")],
    ["any other error", new Error("platform gone")],
  ])("on %s says it got away, hides the message and refishes 1300 ms later", async (_, error) => {
    const { ctx, played, view } = await catchOne(net("Cafe_WiFi", true), () => Promise.reject(error));
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    fireEvent.change(screen.getByLabelText("Password for Cafe_WiFi"), { target: { value: "short" } });
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await advance(0);
    expect(phase(view.container)).toBe("escaped");
    expect(played.at(-1)).toEqual(["thud", { gain: 0.7 }]);
    expect(screen.getByText("It got away.")).toHaveClass("fishing-question");
    expect(view.container).not.toHaveTextContent(error.message);
    expect(screen.getByRole("button", { name: "Yes" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Refish" })).toBeDisabled();
    await advance(1299);
    expect(phase(view.container)).toBe("escaped");
    await advance(1);
    expect(phase(view.container)).toBe("fishing");
    expect(view.container.querySelectorAll("[data-ssid]")).toHaveLength(1);
    expect(ctx.commit).not.toHaveBeenCalled();
  });

  it("lets a join still running after leaving finish without a result", async () => {
    let finish: () => void = () => {};
    const { ctx, played, view } = await catchOne(
      net("Hotel_Lobby", false),
      () => new Promise<void>((r) => (finish = r)),
    );
    fireEvent.click(screen.getByRole("button", { name: "Yes" }));
    view.unmount();
    const before = played.length;
    finish();
    await advance(1000);
    expect(ctx.commit).not.toHaveBeenCalled();
    expect(played.length).toBe(before);
  });

  it("lights the bars at 260 ms and every 200 ms after with motion", async () => {
    const { ctx, played } = networkContext({ scan: vi.fn(async () => [net("Cafe", true, { rssi: -60 })]) });
    const view = render(<FishingGame ctx={ctx} />);
    await advance(20);
    await fishUntilAsked(view.container);
    const detents = () => played.filter(([name]) => name === "detent").length;
    expect(detents()).toBe(0);
    await advance(260);
    expect(detents()).toBe(1);
    await advance(399);
    expect(detents()).toBe(2);
    // Leaving the question cancels the ticks still pending.
    fireEvent.click(screen.getByRole("button", { name: "Refish" }));
    await advance(1000);
    expect(detents()).toBe(2);
    expect(played.map(([name]) => name)).toEqual(expect.arrayContaining(["whoosh", "pop", "thud"]));
  });
});
