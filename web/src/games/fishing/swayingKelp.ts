// A kelp strand redrawn every frame: what stands still (its curve, widths and
// heights, every y and its text) is worked out once, so that a frame only
// adds the sway to each x and writes the numbers. The texts are kelpPath's,
// digit for digit.
import {
  kelpHalfWidth,
  kelpRibPoints,
  kelpSamples,
  kelpStillX,
  kelpSway,
  kelpSwayReach,
  type KelpStrand,
} from "./fishingDraw";
import { PathText } from "./pathText";

export type KelpAt = (s: number) => { outline: string; rib: string };

const hundredths = (v: number) => Math.round(v * 100);

export function swayingKelp({ base, height, phase }: KelpStrand): KelpAt {
  const n = kelpSamples;
  const still: number[] = [];
  const reach: number[] = [];
  const half: number[] = [];
  const ys: number[] = [];
  for (let k = 0; k < n; k++) {
    const o = k / (n - 1);
    still.push(kelpStillX(base, phase, o));
    reach.push(kelpSwayReach(o));
    half.push(kelpHalfWidth(o));
    ys.push(base.y - height * o);
  }
  // The outline runs up the left edge and down the right one, without the
  // right edge's topmost point.
  const count = 2 * n - 1;
  const sample = (j: number) => (j < n ? j : 2 * n - 2 - j);
  const y = Int32Array.from({ length: count }, (_, j) => hundredths(ys[sample(j)]!));
  const midY = Int32Array.from({ length: count - 1 }, (_, j) => hundredths((ys[sample(j)]! + ys[sample(j + 1)]!) / 2));
  const centres = new Float64Array(n);
  const xs = new Float64Array(count);
  const text = new PathText();
  return (s) => {
    const sway = kelpSway(phase, s);
    for (let k = 0; k < n; k++) {
      const c = still[k]! + reach[k]! * sway;
      centres[k] = c;
      xs[k] = c - half[k]!;
      if (k < n - 1) xs[count - 1 - k] = c + half[k]!;
    }
    text.letter("M").point(hundredths(xs[0]!), y[0]!);
    for (let i = 1; i < count - 1; i++) {
      text.letter("Q").point(hundredths(xs[i]!), y[i]!).gap();
      text.point(hundredths((xs[i]! + xs[i + 1]!) / 2), midY[i]!);
    }
    text.letter("L").point(hundredths(xs[count - 1]!), y[count - 1]!).letter("Z");
    const outline = text.take();
    for (let k = 0; k < kelpRibPoints; k++) {
      text.letter(k === 0 ? "M" : "L").point(hundredths(centres[k]!), y[k]!);
    }
    return { outline, rib: text.take() };
  };
}
