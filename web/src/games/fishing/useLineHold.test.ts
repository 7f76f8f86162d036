import { describe, expect, it, vi } from "vitest";
import { difficultyTable } from "../difficulty";
import { sceneGeometry } from "./fishingMath";
import { type FishingPhase, Pond } from "./pond";
import { holdTheLine } from "./useLineHold";

function held(phase: FishingPhase) {
  const pond = new Pond(sceneGeometry(380, 268), difficultyTable, false, Math.random);
  pond.phase = phase;
  const root = document.createElement("div");
  const keys = new EventTarget() as Window;
  const release = holdTheLine(root, pond, keys, () => 1000);
  const key = (type: "keydown" | "keyup", repeat = false) => {
    const event = new KeyboardEvent(type, { key: " ", code: "Space", repeat, cancelable: true });
    keys.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { pond, root, key, release };
}

describe("holding the line", () => {
  it("takes Space while fishing: holds and casts, and lets go on release", () => {
    const { pond, key } = held("fishing");
    expect(key("keydown")).toBe(true);
    expect(pond.holding).toBe(true);
    expect(pond.castStart).toBe(1000);
    expect(key("keyup")).toBe(true);
    expect(pond.holding).toBe(false);
  });

  it("leaves Space alone on the card, so that it types into the password", () => {
    const { pond, key } = held("password");
    expect(key("keydown")).toBe(false);
    expect(key("keyup")).toBe(false);
    expect(pond.holding).toBe(false);
  });

  it("does not take a key's auto-repeat for a new press", () => {
    const { pond, key } = held("fishing");
    pond.castArmed = true;
    pond.castStart = null;
    expect(key("keydown", true)).toBe(true);
    expect(pond.holding).toBe(false);
    expect(pond.castStart).toBeNull();
  });

  it.each<[FishingPhase, boolean]>([
    ["fishing", true],
    ["landing", false],
    ["frozen", false],
  ])("in phase %s a pointer press holds the line and captures the pointer: %s", (phase, holds) => {
    const { pond, root, release } = held(phase);
    const capture = vi.fn();
    root.setPointerCapture = capture;
    root.dispatchEvent(new PointerEvent("pointerdown", { pointerId: 1 }));
    expect(pond.holding).toBe(holds);
    expect(capture).toHaveBeenCalledTimes(holds ? 1 : 0);
    root.dispatchEvent(new PointerEvent("pointerup", { pointerId: 1 }));
    expect(pond.holding).toBe(false);
    release();
    pond.phase = "fishing";
    root.dispatchEvent(new PointerEvent("pointerdown", { pointerId: 2 }));
    expect(pond.holding).toBe(false);
  });
});
