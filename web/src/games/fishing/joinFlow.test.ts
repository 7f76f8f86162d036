import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { difficultyTable } from "../difficulty";
import type { WifiNetwork } from "../../bridge/types";
import { sceneGeometry } from "./fishingMath";
import { escapedMs, JoinFlow, joinCommitDelayMs } from "./joinFlow";
import { Pond } from "./pond";
import { wifiNetwork as net } from "../../../test/wifiNetworks";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// A pond whose only fish has bitten and been lifted onto the card.
function onTheCard(network: WifiNetwork, join: () => Promise<void> = async () => {}) {
  const pond = new Pond(sceneGeometry(380, 268), difficultyTable, true, () => 0.5);
  pond.stock([network]);
  pond.caught = pond.fish[0]!;
  pond.phase = "asking";
  const played: string[] = [];
  const host = {
    join: vi.fn(join),
    commit: vi.fn(),
    play: vi.fn((name: string) => void played.push(name)),
    changed: vi.fn(),
    refished: vi.fn(),
  };
  return { pond, host, played, flow: new JoinFlow(pond, host) };
}

describe("the card's steps", () => {
  it.each([
    ["an unsaved secured network asks for its password", net("Cafe", true), "password", 0],
    ["a saved secured network joins at once", net("Guest", true, { saved: true }), "joining", 1],
    ["an open network joins at once", net("Airport_Free", false), "joining", 1],
  ])("on Yes, %s", (_, network, phase, joins) => {
    const { pond, host, flow } = onTheCard(network);
    flow.accept();
    expect(pond.phase).toBe(phase);
    expect(host.join).toHaveBeenCalledTimes(joins);
    if (joins) expect(host.join).toHaveBeenCalledWith(network.ssid, undefined);
    expect(host.changed).toHaveBeenCalled();
  });

  it("joins with the typed password only from the password step and never with an empty one", () => {
    const { pond, host, flow } = onTheCard(net("Cafe", true));
    flow.submit("too early");
    expect(host.join).not.toHaveBeenCalled();
    flow.accept();
    flow.submit("");
    expect(host.join).not.toHaveBeenCalled();
    expect(pond.phase).toBe("password");
    flow.submit("pass word");
    expect(host.join).toHaveBeenCalledWith("Cafe", "pass word");
    expect(pond.phase).toBe("joining");
  });

  it("after a join, plays the lock and commits the name 260 ms later", async () => {
    const { host, played, flow } = onTheCard(net("Airport_Free", false));
    flow.accept();
    await vi.advanceTimersByTimeAsync(joinCommitDelayMs - 1);
    expect(played).toEqual(["lock"]);
    expect(host.commit).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(host.commit).toHaveBeenCalledWith("Airport_Free");
  });

  it("after a failed join, lets the fish go and fishes again 1300 ms later", async () => {
    const { pond, host, played, flow } = onTheCard(net("Airport_Free", false), () => Promise.reject(new Error("no")));
    flow.accept();
    await vi.advanceTimersByTimeAsync(0);
    expect(pond.phase).toBe("escaped");
    expect(played).toEqual(["thud"]);
    // Refish is offered only on the question.
    flow.refish();
    expect(pond.phase).toBe("escaped");
    await vi.advanceTimersByTimeAsync(escapedMs - 1);
    expect(host.refished).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(pond.phase).toBe("fishing");
    expect(pond.caught).toBeNull();
    expect(played).toEqual(["thud", "pop"]);
    expect(host.refished).toHaveBeenCalledTimes(1);
    expect(host.commit).not.toHaveBeenCalled();
  });

  it.each([
    ["while the join runs", 0],
    ["between the join and its commit", 1],
  ])("after leaving %s, nothing more happens", async (_, settledBeforeLeaving) => {
    let finish: () => void = () => {};
    const { host, played, flow } = onTheCard(net("Hotel", false), () => new Promise<void>((done) => (finish = done)));
    flow.accept();
    if (settledBeforeLeaving) {
      finish();
      await vi.advanceTimersByTimeAsync(0);
    }
    const heard = played.length;
    flow.leave();
    expect(vi.getTimerCount()).toBe(0);
    finish();
    await vi.advanceTimersByTimeAsync(5000);
    expect(played.length).toBe(heard);
    expect(host.commit).not.toHaveBeenCalled();
  });
});
