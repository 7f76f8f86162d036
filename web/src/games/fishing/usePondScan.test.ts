import { describe, expect, it } from "vitest";
import { difficultyTable } from "../difficulty";
import type { WifiNetwork } from "../../bridge/types";
import { sceneGeometry } from "./fishingMath";
import { Pond } from "./pond";
import { wifiNetwork as net } from "../../../test/wifiNetworks";
import { answerScan } from "./usePondScan";

describe("a scan's answer", () => {
  it.each<[string, WifiNetwork[] | null, string, string[]]>([
    ["a failed scan", null, "empty", []],
    ["only the joined network and an unnamed one", [net("Home", true), net("", false)], "empty", []],
    ["other networks", [net("Home", true), net("Cafe", true), net("Free", false)], "fishing", ["Cafe", "Free"]],
  ])("with %s, the pond is %s", (_, networks, phase, fish) => {
    const pond = new Pond(sceneGeometry(380, 268), difficultyTable, false, Math.random);
    pond.phase = "scanning";
    answerScan(pond, networks, "Home");
    expect(pond.phase).toBe(phase);
    expect(pond.fish.map((f) => f.network.ssid)).toEqual(fish);
  });
});
