// Go fishing's pure rules: which networks become fish, where they swim, how
// they react to the hook, when one bites, and the cast's pose over time.
import type { DifficultyTable } from "../difficulty";
import type { WifiNetwork } from "../../bridge/types";

export interface Point {
  x: number;
  y: number;
}

// One fish per chosen network; the frame loop updates it in place.
export interface Fish {
  network: WifiNetwork;
  x: number;
  y: number;
  laneY: number;
  dir: -1 | 1;
  speed: number;
  size: number;
}

const maxFish = 5;
const maxSecuredFish = 3;
const maxOpenFish = 2;

// Half a fish's length at size 1: the mouth sits this far ahead of its centre.
export const fishHalfLength = 23;
const hookRadius = 12;
const curiousSpeed = 120;
const lungeSpeed = 130;
export const lungeReach = 2.6;
const shyReach = 90;
const laneReturnPerSec = 1.5;

// The scene's fixed places, from the stage size (origin top left).
export function sceneGeometry(width: number, height: number) {
  const hookColumn = Math.round(0.58 * width);
  return {
    width,
    height,
    hookColumn,
    pivot: { x: width + 8, y: 36 },
    rodControl: { x: 0.8 * width, y: 12 },
    restTip: { x: hookColumn, y: 16 },
    hookRest: 42,
    waterLine: 46,
    inWaterBelow: 50,
    landing: { x: hookColumn, y: 54 },
    liftTo: 22,
    sandLine: height - 22,
    deepest: height - 34,
    cardTop: 84,
  };
}

export type SceneGeometry = ReturnType<typeof sceneGeometry>;

// The strongest three secured and two open networks other than the joined
// one, each kind in scan order; unnamed entries and repeats are dropped.
export function pickFishNetworks(
  networks: readonly WifiNetwork[],
  current: string | null,
  limit = maxFish,
): WifiNetwork[] {
  const seen = new Set<string>();
  const kept: WifiNetwork[] = [];
  for (const network of networks) {
    if (!network.ssid || network.ssid === current || seen.has(network.ssid)) continue;
    seen.add(network.ssid);
    kept.push(network);
  }
  const secured = kept.filter((n) => n.secure).slice(0, Math.min(maxSecuredFish, limit));
  const open = kept.filter((n) => !n.secure).slice(0, Math.max(0, Math.min(maxOpenFish, limit - secured.length)));
  return [...secured, ...open];
}

// n lanes spread evenly over a band; a single lane sits in its middle.
function bandLanes(top: number, bottom: number, n: number): number[] {
  if (n === 1) return [(top + bottom) / 2];
  return Array.from({ length: n }, (_, i) => top + ((bottom - top) * i) / (n - 1));
}

function shuffle<T>(items: T[], random: () => number): T[] {
  for (let i = items.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [items[i], items[j]] = [items[j]!, items[i]!];
  }
  return items;
}

export function spawnFish(
  choice: readonly WifiNetwork[],
  waterLine: number,
  sandLine: number,
  width: number,
  random: () => number,
): Fish[] {
  const depth = sandLine - waterLine;
  const securedCount = choice.filter((n) => n.secure).length;
  const securedLanes = shuffle(bandLanes(waterLine + 0.12 * depth, waterLine + 0.46 * depth, securedCount), random);
  const openLanes = shuffle(
    bandLanes(waterLine + 0.66 * depth, waterLine + 0.86 * depth, choice.length - securedCount),
    random,
  );
  return choice.map((network) => {
    const laneY = (network.secure ? securedLanes : openLanes).shift()!;
    const x = 46 + random() * Math.max(1, width - 92);
    const dir: -1 | 1 = random() < 0.5 ? -1 : 1;
    const speed = network.secure ? 22 + random() * 16 : 12 + random() * 10;
    const size = 0.8 + random() * 0.26;
    return { network, x, y: laneY, laneY, dir, speed, size };
  });
}

function edgeMargin(fish: Fish): number {
  return fishHalfLength * fish.size + 4;
}

// Puts a fish at the margin of the side it swims in from.
export function startAtMargin(fish: Fish, width: number): void {
  fish.x = fish.dir === 1 ? edgeMargin(fish) : width - edgeMargin(fish);
}

export function fishMouth(fish: Fish): Point {
  return { x: fish.x + fish.dir * fishHalfLength * fish.size, y: fish.y };
}

export function isHooked(fish: Fish, hook: Point): boolean {
  const mouth = fishMouth(fish);
  return Math.hypot(mouth.x - hook.x, mouth.y - hook.y) <= hookRadius;
}

// The open fish nearest the hook among those within the lunge radius of its depth.
export function nearestOpenFish(fish: readonly Fish[], hook: Point, radius: number): Fish | null {
  let best: Fish | null = null;
  let bestDistance = Infinity;
  for (const candidate of fish) {
    if (candidate.network.secure || Math.abs(candidate.y - hook.y) >= radius) continue;
    const distance = Math.hypot(candidate.x - hook.x, candidate.y - hook.y);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

export interface Curiosity {
  fish: Fish | null;
  ms: number;
}

// Open fish come to a hook that has waited near their depth long enough; the
// waiting adds up across open fish until one of them is curious.
export function updateCuriosity(
  curiosity: Curiosity,
  candidate: Fish | null,
  frameMs: number,
  curiousMs: number,
): void {
  if (!candidate) {
    curiosity.fish = null;
    curiosity.ms = 0;
    return;
  }
  if (curiosity.fish !== null && curiosity.fish !== candidate) return;
  curiosity.ms += frameMs;
  if (curiosity.ms >= curiousMs) curiosity.fish = candidate;
}

export interface FishStep {
  hook: Point;
  hookInWater: boolean;
  curious: boolean;
  dt: number;
  width: number;
  difficulty: Pick<DifficultyTable, "fishLungeRadius" | "fishShyDriftPerSec">;
}

export type FishMove = "curious" | "lunge" | "shy" | "swim";

// One frame of a fish with motion allowed; returns what it did.
export function stepFish(fish: Fish, step: FishStep): FishMove {
  const { hook, dt, width, difficulty } = step;
  const radius = difficulty.fishLungeRadius;
  const dx = hook.x - fish.x;
  const dy = hook.y - fish.y;
  const near = step.hookInWater && Math.abs(dy) < radius;
  const lunge = fish.network.secure && near && Math.abs(dx) < lungeReach * radius;
  if (step.curious || lunge) {
    fish.dir = dx >= 0 ? 1 : -1;
    const targetX = hook.x - fish.dir * fishHalfLength * fish.size;
    const distance = Math.hypot(targetX - fish.x, hook.y - fish.y);
    const move = Math.min(distance, (step.curious ? curiousSpeed : lungeSpeed) * dt);
    if (distance > 0) {
      fish.x += ((targetX - fish.x) / distance) * move;
      fish.y += ((hook.y - fish.y) / distance) * move;
    }
    return step.curious ? "curious" : "lunge";
  }
  let move: FishMove = "swim";
  if (!fish.network.secure && near && Math.abs(dx) < shyReach) {
    fish.dir = dx >= 0 ? -1 : 1;
    fish.x += fish.dir * difficulty.fishShyDriftPerSec * dt;
    move = "shy";
  } else {
    fish.x += fish.dir * fish.speed * dt;
  }
  fish.y += (fish.laneY - fish.y) * Math.min(1, laneReturnPerSec * dt);
  const margin = edgeMargin(fish);
  if (fish.x < margin) {
    fish.x = margin;
    fish.dir = 1;
  } else if (fish.x > width - margin) {
    fish.x = width - margin;
    fish.dir = -1;
  }
  return move;
}

// With reduced motion a biting fish jumps straight onto the hook.
export function placeOnHook(fish: Fish, hookColumn: number, hookY: number): void {
  fish.dir = hookColumn >= fish.x ? 1 : -1;
  fish.x = hookColumn - fish.dir * fishHalfLength * fish.size;
  fish.y = hookY;
}

export function truncateName(ssid: string): string {
  const chars = [...ssid];
  return chars.length > 16 ? `${chars.slice(0, 15).join("")}…` : ssid;
}

export interface CastPose {
  angle: number;
  pull: number;
  flex: number;
  // The hook's flight fraction, null before the flight starts.
  flight: number | null;
}

const castFlightStartMs = 210;
const castFlightMs = 350;
const castLandMs = castFlightStartMs + castFlightMs;
export const castEndMs = 720;

// The rod's swing back, the throw and the wobble after it.
export function castPose(t: number): CastPose {
  let angle = 0;
  let pull = 0;
  let flex = 0;
  if (t > 0 && t < 170) {
    const q = (t / 170) ** 2;
    angle = 9 * q;
    pull = 64 * q;
  } else if (t >= 170 && t < 400) {
    const u = (t - 170) / 230;
    const e = 1 - (1 - u) ** 3;
    angle = 9 - 14 * e;
    pull = 64 - 76 * e;
    flex = Math.sin(Math.PI * Math.min(1, 1.4 * u));
  } else if (t >= 400 && t < castEndMs) {
    const u = (t - 400) / 320;
    const w = Math.exp(-4 * u) * Math.cos(3 * Math.PI * u);
    angle = -5 * w;
    pull = -12 * w;
  }
  const flight = t < castFlightStartMs ? null : t >= castLandMs ? 1 : (t - castFlightStartMs) / castFlightMs;
  return { angle, pull, flex, flight };
}

// The rod tip of a pose: raised by the flex, swung about the pivot, pulled along x.
export function rodTip(pose: CastPose, scene: SceneGeometry): Point {
  const { pivot, restTip } = scene;
  const rad = (pose.angle * Math.PI) / 180;
  const x = restTip.x - pivot.x;
  const y = restTip.y - 10 * pose.flex - pivot.y;
  return {
    x: pivot.x + x * Math.cos(rad) - y * Math.sin(rad) + pose.pull,
    y: pivot.y + x * Math.sin(rad) + y * Math.cos(rad),
  };
}

// Where the hook hangs below the rod tip before it is thrown.
const hookBelowTip: Point = { x: 8, y: 18 };
const castArc = 176;

// The hook during a cast that has not landed yet.
export function castHook(pose: CastPose, scene: SceneGeometry): Point {
  if (pose.flight === null) {
    const tip = rodTip(pose, scene);
    return { x: tip.x + hookBelowTip.x, y: tip.y + hookBelowTip.y };
  }
  const releaseTip = rodTip(castPose(castFlightStartMs), scene);
  const rx = releaseTip.x + hookBelowTip.x;
  const ry = releaseTip.y + hookBelowTip.y;
  const f = pose.flight;
  return {
    x: rx + (scene.landing.x - rx) * f,
    y: ry + (scene.landing.y - ry) * f - castArc * f * (1 - f),
  };
}

// When each signal bar lights on the card, in ms after it appears.
export function signalTickDelays(bars: number, reducedMotion: boolean): number[] {
  return Array.from({ length: bars }, (_, k) => (reducedMotion ? 0 : 260 + 200 * k));
}
