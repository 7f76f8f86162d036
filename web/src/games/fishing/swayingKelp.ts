// A kelp strand redrawn every frame: what stands still (its curve, widths and
// heights, every y) is worked out once, so that a frame only adds the sway to
// each x and writes the numbers.
//
// The outline is kelpPath's chain of quadratic segments, each ending halfway
// to the next control point, with the controls at 2 decimals as kelpPath
// prints them. A smooth quadratic (T) takes as its control the mirror of the
// previous control about its start, and in such a chain that is the next
// control itself; so after the first segment only the ends are written, each
// the exact midpoint of two controls (at most 3 decimals, within 0.01 px of
// kelpPath's rounded midpoint). The rib is kelpPath's, digit for digit.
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
    ys.push(hundredths(base.y - height * o));
  }
  // The outline runs up the left edge and down the right one, without the
  // right edge's topmost point.
  const count = 2 * n - 1;
  const y = Int32Array.from({ length: count }, (_, j) => ys[j < n ? j : 2 * n - 2 - j]!);
  const centres = new Int32Array(n);
  const xs = new Int32Array(count);
  const text = new PathText();
  // The end of segment i, halfway between controls i and i + 1, in 1/1000.
  const end = (i: number) => text.point(5 * (xs[i]! + xs[i + 1]!), 5 * (y[i]! + y[i + 1]!), 1000);
  return (s) => {
    const sway = kelpSway(phase, s);
    for (let k = 0; k < n; k++) {
      const c = still[k]! + reach[k]! * sway;
      centres[k] = hundredths(c);
      xs[k] = hundredths(c - half[k]!);
      if (k < n - 1) xs[count - 1 - k] = hundredths(c + half[k]!);
    }
    text.letter("M").point(xs[0]!, y[0]!, 100);
    text.letter("Q").point(xs[1]!, y[1]!, 100).gap();
    end(1);
    for (let i = 2; i < count - 1; i++) {
      text.letter("T");
      end(i);
    }
    text.letter("L").point(xs[count - 1]!, y[count - 1]!, 100).letter("Z");
    const outline = text.take();
    for (let k = 0; k < kelpRibPoints; k++) text.letter(k === 0 ? "M" : "L").point(centres[k]!, y[k]!, 100);
    return { outline, rib: text.take() };
  };
}
