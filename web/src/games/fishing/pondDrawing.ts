// Each frame the moving parts of the pond are written straight into the SVG,
// bypassing React: rod, line, splash, water, kelp, fish, names and hook.
import {
  caughtTransform,
  fishTransform,
  kelpPath,
  type KelpStrand,
  linePath,
  rodPath,
  rodTransform,
  splashMs,
  splashStrokes,
  wavePath,
} from "./fishingDraw";
import { rodTip } from "./fishingMath";
import type { Pond } from "./pond";

// The drawn elements the frame writes to, filled in by the scene's refs.
export interface PondElements {
  rod: SVGGElement | null;
  rodPath: SVGPathElement | null;
  line: SVGPathElement | null;
  splash: (SVGPathElement | null)[];
  water: SVGPathElement | null;
  kelp: (SVGPathElement | null)[];
  ribs: (SVGPathElement | null)[];
  fish: (SVGGElement | null)[];
  names: (SVGTextElement | null)[];
  hook: SVGPathElement | null;
}

export function emptyPondElements(): PondElements {
  return { rod: null, rodPath: null, line: null, splash: [], water: null, kelp: [], ribs: [], fish: [], names: [], hook: null };
}

// Draws the pond as it stands at `now` (ms).
export function drawPond(els: PondElements, pond: Pond, strands: readonly KelpStrand[], now: number): void {
  const { scene, pose, hook } = pond;
  const still = pond.reducedMotion;
  const s = now / 1000;
  els.rod?.setAttribute("transform", rodTransform(scene, pose));
  els.rodPath?.setAttribute("d", rodPath(scene, pose.flex));
  els.line?.setAttribute("d", linePath(rodTip(pose, scene), hook, pose.flight, pond.casting));
  const splashing = pond.splashStart !== null && now - pond.splashStart < splashMs;
  const strokes = splashing ? splashStrokes(scene.hookColumn, (now - pond.splashStart!) / splashMs) : null;
  els.splash.forEach((stroke, k) => {
    if (!stroke) return;
    stroke.setAttribute("visibility", strokes ? "visible" : "hidden");
    if (strokes) {
      stroke.setAttribute("transform", strokes[k]!.transform);
      stroke.setAttribute("opacity", String(strokes[k]!.opacity));
    }
  });
  if (!still) {
    els.water?.setAttribute("d", wavePath(scene.width, scene.waterLine, s));
    strands.forEach((strand, i) => {
      const path = kelpPath(strand.base, strand.height, strand.phase, s);
      els.kelp[i]?.setAttribute("d", path.outline);
      els.ribs[i]?.setAttribute("d", path.rib);
    });
  }
  const swimming = pond.phase === "fishing" || pond.phase === "landing";
  pond.fish.forEach((one, i) => {
    const group = els.fish[i];
    const name = els.names[i];
    if (!group || !name) return;
    if (one === pond.caught) {
      const wiggle = still ? 0 : 16 * Math.sin(now / 70);
      group.setAttribute("transform", caughtTransform(hook, one.size, -90 + wiggle));
      group.setAttribute("visibility", "visible");
      name.setAttribute("visibility", "hidden");
      return;
    }
    const visibility = swimming ? "visible" : "hidden";
    group.setAttribute("visibility", visibility);
    name.setAttribute("visibility", visibility);
    if (!swimming) return;
    const bob = still ? 0 : 1.5 * Math.sin(now / 480 + 1.7 * i);
    group.setAttribute("transform", fishTransform(one.x, one.y + bob, one.dir, one.size));
    name.setAttribute("x", one.x.toFixed(2));
    name.setAttribute("y", (one.y + bob + 13 * one.size + 11).toFixed(2));
  });
  els.hook?.setAttribute("transform", `translate(${hook.x.toFixed(2)} ${hook.y.toFixed(2)})`);
}
