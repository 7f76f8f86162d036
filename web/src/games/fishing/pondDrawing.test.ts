import { describe, expect, it, vi } from "vitest";
import { difficultyTable } from "../difficulty";
import { kelpStrands, wavePath } from "./fishingDraw";
import { sceneGeometry } from "./fishingMath";
import { Pond } from "./pond";
import { drawPond, PondElements } from "./pondDrawing";
import { swayingKelp } from "./swayingKelp";
import { wifiNetwork as net } from "../../../test/wifiNetworks";

const svg = <K extends keyof SVGElementTagNameMap>(tag: K) =>
  document.createElementNS("http://www.w3.org/2000/svg", tag);
const strands = kelpStrands(380, 268);
const kelp = strands.map(swayingKelp);

function drawing(reducedMotion: boolean) {
  const pond = new Pond(sceneGeometry(380, 268), difficultyTable, reducedMotion, () => 0.5);
  pond.stock([net("Cafe", true), net("Free", false)]);
  Object.assign(pond.fish[0], { x: 100, y: 150, laneY: 150, dir: 1, size: 1 });
  Object.assign(pond.fish[1], { x: 200, y: 220, laneY: 220, dir: -1, size: 0.9 });
  const els = Object.assign(new PondElements(), {
    rod: svg("g"),
    rodPath: svg("path"),
    line: svg("path"),
    splash: [svg("path"), svg("path"), svg("path")],
    water: svg("path"),
    kelp: strands.map(() => svg("path")),
    ribs: strands.map((s) => (s.rib ? svg("path") : null)),
    fish: pond.fish.map(() => svg("g")),
    shapes: pond.fish.map(() => svg("g")),
    names: pond.fish.map(() => svg("text")),
    hook: svg("path"),
  });
  const draw = (now: number) => drawPond(els, pond, kelp, now);
  // The fish's shape is drawn through its group's transform and then its own.
  const fish = (i: number) => [
    els.fish[i].getAttribute("visibility"),
    `${els.fish[i].getAttribute("transform")} ${els.shapes[i].getAttribute("transform")}`,
    els.names[i].getAttribute("visibility"),
  ];
  // Where the name stands on the stage: its place in the fish's group, moved
  // by the group's translation.
  const nameAt = (i: number) => {
    const [, x, y] = /^translate\((\S+) (\S+)\)$/.exec(els.fish[i].getAttribute("transform")!)!.map(Number);
    const name = els.names[i];
    return [x + Number(name.getAttribute("x") ?? 0), y + Number(name.getAttribute("y") ?? 0)];
  };
  return { pond, els, draw, fish, nameAt };
}

describe("the pond's drawing", () => {
  it("draws the free fish where they swim, their names below, and the hook", () => {
    const { els, draw, fish, nameAt } = drawing(true);
    draw(1000);
    expect(fish(0)).toEqual(["visible", "translate(100 150) scale(1 1)", "visible"]);
    expect(fish(1)).toEqual(["visible", "translate(200 220) scale(-0.9 0.9)", "visible"]);
    expect(nameAt(0)).toEqual([100, 174]);
    expect(nameAt(1)[0]).toBe(200);
    expect(nameAt(1)[1]).toBeCloseTo(242.7, 9);
    expect(els.hook.getAttribute("transform")).toBe("translate(220.00 42.00)");
  });

  it("keeps each name where its own x and y to 2 decimals would put it, below its bobbing fish", () => {
    const { pond, draw, fish, nameAt } = drawing(false);
    const hundredths = (v: number) => Math.round(v * 100);
    // A size whose name drop is no whole count of hundredths.
    pond.fish[1].size = 0.937;
    // From 200.005, which toFixed rounds down and Math.round up, on.
    for (let now = 1000; now < 4000; now += 7) {
      pond.fish[1].x = now === 1000 ? 200.005 : 200 + now / 997;
      draw(now);
      const bob = 1.5 * Math.sin(now / 480 + 1.7);
      const { x, y } = pond.fish[1];
      expect(fish(1)[1]).toBe(`translate(${hundredths(x) / 100} ${hundredths(y + bob) / 100}) scale(-0.937 0.937)`);
      const name = [x.toFixed(2), (y + bob + 13 * 0.937 + 11).toFixed(2)].map((t) => hundredths(Number(t)));
      expect(nameAt(1).map(hundredths)).toEqual(name);
    }
  });

  it("on the card hangs the caught fish from the hook and hides the others, until fishing again", () => {
    const { pond, draw, fish } = drawing(true);
    draw(1000);
    pond.caught = pond.fish[1]!;
    pond.hook = { x: 220, y: 22 };
    pond.phase = "asking";
    draw(1016);
    expect(fish(0)).toEqual(["hidden", "translate(100 150) scale(1 1)", "hidden"]);
    expect(fish(1)).toEqual(["visible", "translate(220 22) rotate(-90) translate(-20.7 0) scale(0.9 0.9)", "hidden"]);
    pond.refish();
    draw(1032);
    expect(fish(0)).toEqual(["visible", "translate(100 150) scale(1 1)", "visible"]);
    expect(fish(1)).toEqual(["visible", "translate(190 220) scale(0.9 0.9)", "visible"]);
  });

  it("shows the splash for 380 ms after the hook lands", () => {
    const { pond, els, draw } = drawing(true);
    const shown = () => els.splash.map((s) => s!.getAttribute("visibility"));
    draw(1000);
    expect(shown()).toEqual(["hidden", "hidden", "hidden"]);
    pond.splashStart = 1000;
    draw(1190);
    expect(shown()).toEqual(["visible", "visible", "visible"]);
    expect(els.splash.map((s) => s!.getAttribute("opacity"))).toEqual(["0.5", "0.5", "0.5"]);
    draw(1380);
    expect(shown()).toEqual(["hidden", "hidden", "hidden"]);
  });

  it.each([
    ["sway with motion", false, true],
    ["stand still with reduced motion", true, false],
  ])("lets the water and the kelp %s", (_, reducedMotion, sways) => {
    const { els, draw } = drawing(reducedMotion);
    draw(1000);
    const first = [els.water.getAttribute("d"), els.kelp[4].getAttribute("d"), els.ribs[4]!.getAttribute("d")];
    draw(1500);
    const second = [els.water.getAttribute("d"), els.kelp[4].getAttribute("d"), els.ribs[4]!.getAttribute("d")];
    expect(second.map((d, i) => d !== first[i])).toEqual([sways, sways, sways]);
  });

  it("draws the water line across the stage as it is measured now", () => {
    const { pond, els, draw } = drawing(false);
    draw(1000);
    expect(els.water.getAttribute("d")).toBe(wavePath(380, 46, 1));
    pond.scene = sceneGeometry(517, 301);
    draw(1500);
    expect(els.water.getAttribute("d")).toBe(wavePath(517, 46, 1.5));
  });

  it("writes only what changed since the last frame, and all of it again once React has drawn", () => {
    const { els, draw } = drawing(true);
    draw(1000);
    const writes = vi.spyOn(Element.prototype, "setAttribute");
    draw(1016);
    expect(writes).not.toHaveBeenCalled();
    els.hook.setAttribute("transform", "translate(220 42)");
    els.names[0].setAttribute("y", "30");
    writes.mockClear();
    els.forget();
    draw(1032);
    expect(els.hook.getAttribute("transform")).toBe("translate(220.00 42.00)");
    expect(els.names[0].getAttribute("y")).toBe("24");
    writes.mockRestore();
  });
});
