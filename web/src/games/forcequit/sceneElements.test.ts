import { describe, expect, it } from "vitest";
import type { RunningApp } from "../../bridge/types";
import { difficultyTable } from "../difficulty";
import { TowerRound } from "./round";
import { SceneElements } from "./sceneElements";
import { maxPreviewDots, stepMs } from "./sling";
import { towerArea } from "./blockMeasures";
import { buildTower } from "./tower";

const svg = "http://www.w3.org/2000/svg";
const rest = { x: 130, y: 460 };
const apps: RunningApp[] = [2, 1].map((gib, i) => ({
  pid: i + 1,
  name: `app ${i}`,
  kind: "app",
  bundleId: "",
  path: "/x",
  startedAt: 0,
  bytes: gib * 2 ** 30,
}));

function scene() {
  const blocks = buildTower(apps, towerArea({ width: 760, groundY: 514, ceiling: 40, left: 180 }), ["column"]);
  const round = new TowerRound(blocks, { width: 760, height: 536 }, difficultyTable, {
    play: () => {},
    random: Math.random,
  });
  const elements = new SceneElements();
  blocks.forEach((_, i) => (elements.blocks[i] = document.createElement("div")));
  for (let i = 0; i < maxPreviewDots; i++) elements.dots[i] = document.createElementNS(svg, "circle");
  elements.ball = document.createElement("div");
  elements.backBand = document.createElementNS(svg, "line");
  elements.frontBand = document.createElementNS(svg, "line");
  const shownDots = () => elements.dots.filter((d) => d!.getAttribute("r") !== "0").length;
  const band = (line: SVGLineElement | null) => [line!.getAttribute("x2"), line!.getAttribute("y2")];
  return { round, elements, shownDots, band };
}

describe("SceneElements", () => {
  it("shows the preview path as far as it goes and empties every dot beyond it", () => {
    const { round, elements, shownDots } = scene();
    round.press({ x: rest.x - 85, y: rest.y + 45 });
    elements.draw(round);
    const long = shownDots();
    expect(long).toBe(round.dots.length);
    round.move({ x: rest.x - 20, y: rest.y });
    elements.draw(round);
    const short = shownDots();
    expect(short).toBe(round.dots.length);
    expect(short).toBeGreaterThan(0);
    expect(short).toBeLessThan(long);
    round.release();
    elements.draw(round);
    expect(shownDots()).toBe(0);
  });

  it("puts the ball in the pouch at rest, then on the flying ball while the bands follow the pouch back", () => {
    const { round, elements, band } = scene();
    round.frame(0, true);
    elements.draw(round);
    expect(elements.ball!.style.transform).toBe("translate(122.00px, 452.00px)");
    expect(band(elements.backBand)).toEqual(["130.00", "460.00"]);
    round.press({ x: rest.x - 60, y: rest.y + 20 });
    elements.draw(round);
    expect(band(elements.frontBand)).toEqual(["70.00", "480.00"]);
    round.release();
    for (let now = stepMs; now <= 10 * stepMs; now += stepMs) round.frame(now, true);
    elements.draw(round);
    const ball = round.ball!.position;
    expect(elements.ball!.style.transform).toBe(
      `translate(${(ball.x - 8).toFixed(2)}px, ${(ball.y - 8).toFixed(2)}px)`,
    );
    expect(ball.x).toBeGreaterThan(rest.x + 50);
    const pouch = round.pouchAt();
    expect(band(elements.backBand)).toEqual([pouch.x.toFixed(2), pouch.y.toFixed(2)]);
    expect(band(elements.frontBand)).toEqual(band(elements.backBand));
  });
});
