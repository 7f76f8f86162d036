// The pond's SVG shapes as path texts: water, sand, kelp, rod, line and splash.
import type { CastPose, Point, SceneGeometry } from "./fishingMath";
import { hundredthsText, text2 } from "./numberText";
import { PathTemplate } from "./pathText";

export const round2 = (v: number) => Math.round(v * 100) / 100;

const waveAmplitude = 2.2;

// The water line: a polyline every 12 px, swaying with time s (seconds).
export function wavePath(width: number, waterLine: number, s: number): string {
  return wavingWater(width, waterLine)(s);
}

// The water line of one stage: the x of every point and its text are worked
// out once, so that a frame only works out each y.
export function wavingWater(width: number, waterLine: number): (s: number) => string {
  const xs: number[] = [];
  for (let x = 0; x <= width + 12; x += 12) xs.push(x);
  const text = new PathTemplate([...xs.map((x, i) => `${i === 0 ? "M" : "L"}${x} `), ""]);
  const ys = new Float64Array(xs.length);
  return (s) => {
    const t = 1.3 * s;
    for (let i = 0; i < xs.length; i++) {
      ys[i] = Math.round((waterLine + waveAmplitude * Math.sin(xs[i] / 26 + t)) * 100);
    }
    return text.text(ys);
  };
}

export function sandPath(width: number, sandLine: number): string {
  return `M0 ${sandLine}Q${0.25 * width} ${sandLine - 5} ${0.5 * width} ${sandLine}T${width} ${sandLine}`;
}

export interface KelpStrand {
  base: Point;
  height: number;
  phase: number;
  rib: boolean;
}

// Nine strands in three clumps standing on the sand.
export function kelpStrands(width: number, height: number): KelpStrand[] {
  const clumps: [number, number[]][] = [
    [20, [74, 104, 58, 88]],
    [0.36 * width, [40, 54]],
    [width - 22, [96, 66, 82]],
  ];
  const strands: KelpStrand[] = [];
  for (const [x, heights] of clumps) {
    const n = heights.length;
    heights.forEach((h, i) => {
      strands.push({
        base: { x: x + (i - (n - 1) / 2) * 7, y: height - 21 },
        height: h,
        phase: x * 0.13 + i * 1.9,
        rib: i % 2 === 0,
      });
    });
  }
  return strands;
}

export const kelpSamples = 17;
export const kelpRibPoints = 9;

// A strand's centre at height fraction o: its own curve, which stands still...
export function kelpStillX(base: Point, phase: number, o: number): number {
  return base.x + 5.5 * Math.sqrt(o) * Math.sin(6.8 * o + phase);
}

// ...and the sway at time s (seconds), growing toward the top.
export const kelpSwayReach = (o: number) => 6 * o * o;
export const kelpSway = (phase: number, s: number) => Math.sin(2.2 * s + phase);

function kelpCentre(base: Point, height: number, phase: number, s: number, o: number): Point {
  return { x: kelpStillX(base, phase, o) + kelpSwayReach(o) * kelpSway(phase, s), y: base.y - height * o };
}

export function kelpHalfWidth(o: number): number {
  return o < 0.3 ? 3.5 + (2.8 * o) / 0.3 : (6.3 * (1 - o)) / 0.7;
}

// A kelp strand's outline and its rib at time s (seconds).
export function kelpPath(base: Point, height: number, phase: number, s: number): { outline: string; rib: string } {
  const left: Point[] = [];
  const right: Point[] = [];
  const centres: Point[] = [];
  for (let k = 0; k < kelpSamples; k++) {
    const o = k / (kelpSamples - 1);
    const c = kelpCentre(base, height, phase, s, o);
    const w = kelpHalfWidth(o);
    centres.push(c);
    left.push({ x: c.x - w, y: c.y });
    right.push({ x: c.x + w, y: c.y });
  }
  const points = [...left, ...right.slice(0, -1).reverse()];
  const at = (p: Point) => `${round2(p.x)} ${round2(p.y)}`;
  let outline = `M${at(points[0])}`;
  for (let i = 1; i < points.length - 1; i++) {
    const p = points[i];
    const next = points[i + 1];
    outline += `Q${at(p)} ${at({ x: (p.x + next.x) / 2, y: (p.y + next.y) / 2 })}`;
  }
  outline += `L${at(points[points.length - 1])}Z`;
  const rib = `M${centres.slice(0, kelpRibPoints).map(at).join("L")}`;
  return { outline, rib };
}

export function rodPath(scene: SceneGeometry, flex: number): string {
  const { pivot, rodControl, restTip } = scene;
  return `M${pivot.x} ${pivot.y}Q${rodControl.x} ${rodControl.y + 8 * flex} ${restTip.x} ${restTip.y - 10 * flex}`;
}

export function rodTransform(scene: SceneGeometry, pose: CastPose): string {
  return `translate(${pose.pull} 0) rotate(${pose.angle} ${scene.pivot.x} ${scene.pivot.y})`;
}

// The line from the rod tip to the hook, sagging while the hook flies.
export function linePath(tip: Point, hook: Point, flight: number | null, inFlight: boolean): string {
  const sag = inFlight && flight !== null ? 22 * (1 - flight) : 0;
  const cx = (tip.x + hook.x) / 2;
  const cy = (tip.y + hook.y) / 2 + sag;
  return `M${text2(tip.x)} ${text2(tip.y)}Q${text2(cx)} ${text2(cy)} ${text2(hook.x)} ${text2(hook.y)}`;
}

export const splashMs = 380;

// The three splash strokes' transforms and opacity, p the splash's progress 0..1.
export function splashStrokes(hookColumn: number, p: number): { transform: string; opacity: number }[] {
  return [-1, 0, 1].map((k) => ({
    transform: `translate(${text2(hookColumn + k * (4 + 10 * p))} ${text2(44 - 16 * p + 14 * p * p)}) rotate(${30 * k})`,
    opacity: 1 - p,
  }));
}

// A fish is drawn as a group placed at the fish, holding its name and, in a
// group of its own, its shape scaled to face its way: a frame moves both with
// one transform. The place is given in whole hundredths.
export const fishPlace = (x: number, y: number) => `translate(${hundredthsText(x)} ${hundredthsText(y)})`;

export const fishScale = (dir: number, size: number) => `scale(${dir * size} ${size})`;

// The name's height below the fish's centre.
export const nameDrop = (size: number) => 13 * size + 11;

// The caught fish hangs from the hook by its mouth, its shape at its size
// facing right.
export function caughtPlace(hook: Point, size: number, angle: number): string {
  return `translate(${text2(hook.x)} ${text2(hook.y)}) rotate(${text2(angle)}) translate(${text2(-23 * size)} 0)`;
}

export const fishTail = "M-15 0L-24-9L-21 0L-24 9Z";
export const fishBody = "M23 0C15-15-7-14-15 0C-7 14 15 15 23 0Z";
export const fishMouthLine = "M13 4.5Q16.5 7.5 20 4";
export const shacklePath = "M-2.2 0v-2.2a2.2 2.2 0 0 1 4.4 0V0";
export const hookPath = "M0-6V4a4 4 0 0 1-8 0";

// A quarter circle of radius r about (0, 4), centred straight up.
export function wifiArc(r: number): string {
  const a = round2(r / Math.SQRT2);
  return `M${-a} ${round2(4 - a)}A${r} ${r} 0 0 1 ${a} ${round2(4 - a)}`;
}
