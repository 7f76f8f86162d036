import { describe, expect, it } from "vitest";
import { clampPercent, isCommandError, JoinError, settingKeys, signalBars } from "./shared";

describe("clampPercent", () => {
  it.each([
    [104.6, 100],
    [-3, 0],
    [49.5, 50],
    [49.4999, 49],
    [-0.5, 0],
    [0.5, 1],
    [100.4, 100],
    [100.5, 100],
    [72, 72],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 100],
    [Number.NEGATIVE_INFINITY, 0],
  ])("%s gives %s", (input, expected) => {
    expect(clampPercent(input)).toBe(expected);
  });
});

describe("signalBars", () => {
  it.each([
    [-40, 4],
    [-55, 4],
    [-56, 3],
    [-67, 3],
    [-68, 2],
    [-75, 2],
    [-76, 1],
    [-85, 1],
    [-86, 0],
    [-120, 0],
    [Number.NaN, 0],
    ["-50" as unknown as number, 0],
  ])("%s dBm gives %s bars", (rssi, bars) => {
    expect(signalBars(rssi)).toBe(bars);
  });
});

describe("isCommandError", () => {
  it.each([
    [{ kind: "join", message: "wrong password" }, true],
    [{ kind: "spawn", message: "", extra: 1 }, true],
    [{ kind: "join" }, false],
    [{ message: "x" }, false],
    ["join: wrong password", false],
    [null, false],
    [undefined, false],
    [new Error("boom"), false],
  ])("%j is %s", (value, expected) => {
    expect(isCommandError(value)).toBe(expected);
  });
});

describe("JoinError", () => {
  it("is an Error named JoinError carrying the reason", () => {
    const error = new JoinError("could not join Guest");
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe("JoinError");
    expect(error.message).toBe("could not join Guest");
  });
});

it("lists the six settings in capability order", () => {
  expect(settingKeys).toEqual(["volume", "mute", "brightness", "wifi", "network", "memory"]);
});
