// Each frame the moving parts of the pond are written straight into the SVG,
// bypassing React: rod, line, splash, water, kelp, fish and hook. An
// attribute is written only when its text changes; a still rod or a hidden
// fish costs the browser nothing.
import {
  caughtPlace,
  fishPlace,
  fishScale,
  linePath,
  nameDrop,
  rodPath,
  rodTransform,
  splashMs,
  splashStrokes,
  wavingWater,
} from "./fishingDraw";
import { type Fish, rodTip, type SceneGeometry } from "./fishingMath";
import { fixed2, fixedHundredths, hundredthsText } from "./numberText";
import type { Pond } from "./pond";
import type { KelpAt } from "./swayingKelp";

// The drawn elements the frame writes to, filled in by the scene's refs.
export class PondElements {
  rod: SVGGElement | null = null;
  rodPath: SVGPathElement | null = null;
  line: SVGPathElement | null = null;
  splash: (SVGPathElement | null)[] = [];
  water: SVGPathElement | null = null;
  kelp: (SVGPathElement | null)[] = [];
  ribs: (SVGPathElement | null)[] = [];
  // Each fish's group, placed at the fish; its shape, scaled; its name.
  fish: (SVGGElement | null)[] = [];
  shapes: (SVGGElement | null)[] = [];
  names: (SVGTextElement | null)[] = [];
  hook: SVGPathElement | null = null;
  private written = new WeakMap<Element, Record<string, string>>();
  private scales = new WeakMap<Fish, { dir: number; text: string }>();
  private waving: { width: number; waterLine: number; at: (s: number) => string } | null = null;

  write(element: Element | null | undefined, name: string, value: string): void {
    if (!element) return;
    let values = this.written.get(element);
    if (!values) this.written.set(element, (values = {}));
    if (values[name] === value) return;
    values[name] = value;
    element.setAttribute(name, value);
  }

  // The fish's scale text, printed again only when it turns.
  scaleOf(fish: Fish): string {
    const kept = this.scales.get(fish);
    if (kept && kept.dir === fish.dir) return kept.text;
    const text = fishScale(fish.dir, fish.size);
    this.scales.set(fish, { dir: fish.dir, text });
    return text;
  }

  // The water line of the stage as it is now measured.
  waterOf({ width, waterLine }: SceneGeometry): (s: number) => string {
    if (this.waving?.width !== width || this.waving.waterLine !== waterLine) {
      this.waving = { width, waterLine, at: wavingWater(width, waterLine) };
    }
    return this.waving.at;
  }

  // React drew the scene again: the next frame writes every attribute anew.
  forget(): void {
    this.written = new WeakMap();
  }
}

// Draws the pond as it stands at `now` (ms).
export function drawPond(els: PondElements, pond: Pond, kelp: readonly KelpAt[], now: number): void {
  const { scene, pose, hook } = pond;
  const still = pond.reducedMotion;
  const s = now / 1000;
  els.write(els.rod, "transform", rodTransform(scene, pose));
  els.write(els.rodPath, "d", rodPath(scene, pose.flex));
  els.write(els.line, "d", linePath(rodTip(pose, scene), hook, pose.flight, pond.casting));
  const splashing = pond.splashStart !== null && now - pond.splashStart < splashMs;
  const strokes = splashing ? splashStrokes(scene.hookColumn, (now - pond.splashStart!) / splashMs) : null;
  for (let k = 0; k < els.splash.length; k++) {
    const stroke = els.splash[k];
    els.write(stroke, "visibility", strokes ? "visible" : "hidden");
    if (strokes) {
      els.write(stroke, "transform", strokes[k].transform);
      els.write(stroke, "opacity", String(strokes[k].opacity));
    }
  }
  if (!still) {
    els.write(els.water, "d", els.waterOf(scene)(s));
    for (let i = 0; i < kelp.length; i++) {
      const path = kelp[i](s);
      els.write(els.kelp[i], "d", path.outline);
      els.write(els.ribs[i], "d", path.rib);
    }
  }
  const swimming = pond.phase === "fishing" || pond.phase === "landing";
  for (let i = 0; i < pond.fish.length; i++) {
    const one = pond.fish[i];
    const group = els.fish[i];
    const shape = els.shapes[i];
    const name = els.names[i];
    if (!group || !shape || !name) continue;
    if (one === pond.caught) {
      const wiggle = still ? 0 : 16 * Math.sin(now / 70);
      els.write(group, "transform", caughtPlace(hook, one.size, -90 + wiggle));
      els.write(shape, "transform", fishScale(1, one.size));
      els.write(group, "visibility", "visible");
      els.write(name, "visibility", "hidden");
      continue;
    }
    const visibility = swimming ? "visible" : "hidden";
    els.write(group, "visibility", visibility);
    els.write(name, "visibility", visibility);
    if (!swimming) continue;
    const bob = still ? 0 : 1.5 * Math.sin(now / 480 + 1.7 * i);
    const x = Math.round(one.x * 100);
    const y = Math.round((one.y + bob) * 100);
    els.write(group, "transform", fishPlace(x, y));
    els.write(shape, "transform", els.scaleOf(one));
    // The name stands at the fish's x and its drop below the bobbing fish,
    // each rounded as toFixed(2) rounds; in the group that is an offset that
    // seldom changes.
    els.write(name, "x", hundredthsText(fixedHundredths(one.x) - x));
    els.write(name, "y", hundredthsText(fixedHundredths(one.y + bob + nameDrop(one.size)) - y));
  }
  els.write(els.hook, "transform", `translate(${fixed2(hook.x)} ${fixed2(hook.y)})`);
}
