// A kelp strand redrawn every frame: what stands still (its curve, widths and
// heights, every y and its text, the letters) is worked out once, so that a
// frame only adds the sway to each x and writes those numbers. The texts are
// kelpPath's, digit for digit.
import {
  kelpHalfWidth,
  kelpRibPoints,
  kelpSamples,
  kelpStillX,
  kelpSway,
  kelpSwayReach,
  type KelpStrand,
} from "./fishingDraw";
import { hundredthsText } from "./numberText";
import { PathTemplate } from "./pathText";

export type KelpAt = (s: number) => { outline: string; rib: string };

const hundredths = (v: number) => Math.round(v * 100);

export function swayingKelp({ base, height, phase }: KelpStrand): KelpAt {
  const n = kelpSamples;
  const still = new Float64Array(n);
  const reach = new Float64Array(n);
  const half = new Float64Array(n);
  const ys: number[] = [];
  for (let k = 0; k < n; k++) {
    const o = k / (n - 1);
    still[k] = kelpStillX(base, phase, o);
    reach[k] = kelpSwayReach(o);
    half[k] = kelpHalfWidth(o);
    ys.push(base.y - height * o);
  }
  // The outline runs up the left edge and down the right one, without the
  // right edge's topmost point: a point j of it lies at the height of
  // sample(j). Each point but the first and last is a control point whose
  // segment ends halfway to the next point.
  const count = 2 * n - 1;
  const sample = (j: number) => (j < n ? j : 2 * n - 2 - j);
  const y = (j: number) => hundredthsText(hundredths(ys[sample(j)]));
  const midY = (j: number) => hundredthsText(hundredths((ys[sample(j)] + ys[sample(j + 1)]) / 2));
  const outlineParts = ["M", ` ${y(0)}Q`];
  for (let i = 1; i < count - 1; i++) outlineParts.push(` ${y(i)} `, ` ${midY(i)}${i < count - 2 ? "Q" : "L"}`);
  outlineParts.push(` ${y(count - 1)}Z`);
  const outline = new PathTemplate(outlineParts);
  const ribParts = ["M"];
  for (let k = 0; k < kelpRibPoints; k++) ribParts.push(` ${y(k)}${k < kelpRibPoints - 1 ? "L" : ""}`);
  const rib = new PathTemplate(ribParts);

  const ribXs = new Float64Array(kelpRibPoints);
  const xs = new Float64Array(count);
  const outlineXs = new Float64Array(2 * count - 2);
  return (s) => {
    const sway = kelpSway(phase, s);
    for (let k = 0; k < n; k++) {
      const c = still[k] + reach[k] * sway;
      if (k < kelpRibPoints) ribXs[k] = hundredths(c);
      xs[k] = c - half[k];
      if (k < n - 1) xs[count - 1 - k] = c + half[k];
    }
    let m = 0;
    outlineXs[m++] = hundredths(xs[0]);
    for (let i = 1; i < count - 1; i++) {
      outlineXs[m++] = hundredths(xs[i]);
      outlineXs[m++] = hundredths((xs[i] + xs[i + 1]) / 2);
    }
    outlineXs[m] = hundredths(xs[count - 1]);
    return { outline: outline.text(outlineXs), rib: rib.text(ribXs) };
  };
}
