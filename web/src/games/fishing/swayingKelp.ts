// A kelp strand redrawn every frame: what stands still (its curve, widths and
// heights, every y) is worked out once, so that a frame only adds the sway to
// each x and writes the numbers. The texts are kelpPath's, digit for digit.
import {
  kelpHalfWidth,
  kelpRibPoints,
  kelpSamples,
  kelpStillX,
  kelpSway,
  kelpSwayReach,
  type KelpStrand,
} from "./fishingDraw";
import { text2 } from "./numberText";

export { text2 };

export type KelpAt = (s: number) => { outline: string; rib: string };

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
  const y = Array.from({ length: count }, (_, j) => ` ${text2(ys[sample(j)]!)}`);
  const midY = Array.from({ length: count - 1 }, (_, j) => ` ${text2((ys[sample(j)]! + ys[sample(j + 1)]!) / 2)}`);
  const centres = new Float64Array(n);
  const xs = new Float64Array(count);
  return (s) => {
    const sway = kelpSway(phase, s);
    for (let k = 0; k < n; k++) {
      const c = still[k]! + reach[k]! * sway;
      centres[k] = c;
      xs[k] = c - half[k]!;
      if (k < n - 1) xs[count - 1 - k] = c + half[k]!;
    }
    let outline = `M${text2(xs[0]!)}${y[0]}`;
    for (let i = 1; i < count - 1; i++) {
      outline += `Q${text2(xs[i]!)}${y[i]} ${text2((xs[i]! + xs[i + 1]!) / 2)}${midY[i]}`;
    }
    outline += `L${text2(xs[count - 1]!)}${y[count - 1]}Z`;
    let rib = `M${text2(centres[0]!)}${y[0]}`;
    for (let k = 1; k < kelpRibPoints; k++) rib += `L${text2(centres[k]!)}${y[k]}`;
    return { outline, rib };
  };
}
