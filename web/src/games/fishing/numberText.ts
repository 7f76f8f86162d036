// Number texts for the drawing's attributes, put together from cached texts
// of whole numbers and of hundredths: the engines print fractions far slower
// than they join short strings, and the pond prints hundreds a frame.

export const cachedWholes = 4096;
const wholeTexts: string[] = [];
export const wholeText = (n: number) => (n < cachedWholes ? (wholeTexts[n] ??= String(n)) : String(n));

// ".05", ".5", "" for 5, 50 and 0 hundredths, as the shortest print of a
// number rounded to 2 decimals ends.
export const shortCents = Array.from({ length: 100 }, (_, c) => (c === 0 ? "" : String(c / 100).slice(1)));
// ".05", ".50", ".00": always two digits.
const twoCents = Array.from({ length: 100 }, (_, c) => `.${c < 10 ? "0" : ""}${c}`);

// The text of a whole count of hundredths, as `${n / 100}` prints it.
export function hundredthsText(n: number): string {
  const m = n < 0 ? -n : n;
  if (!(m < 1e15)) return String(n / 100);
  const whole = Math.floor(m / 100);
  const text = wholeText(whole) + shortCents[m - whole * 100];
  return n < 0 ? "-" + text : text;
}

// The text of a number rounded to 2 decimals, as `${Math.round(v * 100) / 100}`
// prints it.
export const text2 = (v: number): string => hundredthsText(Math.round(v * 100));

// The hundredths v.toFixed(2) prints, as a whole count. toFixed rounds the
// number's exact value, so a value whose hundredths lie too close to a half
// for the product v × 100 to tell which side it falls on is left to toFixed
// itself.
export function fixedHundredths(v: number): number {
  const a = v < 0 ? -v : v;
  const t = a * 100;
  if (!(t < 1e15) || Math.abs(t - Math.floor(t) - 0.5) < 1e-6) return Math.round(Number(v.toFixed(2)) * 100);
  const floor = Math.floor(t);
  const n = t - floor > 0.5 ? floor + 1 : floor;
  return v < 0 ? -n : n;
}

// v.toFixed(2), to the digit.
export function fixed2(v: number): string {
  const a = v < 0 ? -v : v;
  if (!(a * 100 < 1e15)) return v.toFixed(2);
  const n = fixedHundredths(v);
  const m = n < 0 ? -n : n;
  const whole = Math.floor(m / 100);
  const text = wholeText(whole) + twoCents[m - whole * 100];
  return v < 0 ? "-" + text : text;
}
