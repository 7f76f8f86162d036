// Path texts of the pond's moving shapes. Most of a moving path stands still
// (its letters, and the y of kelp or the x of the water line): a template
// holds those parts, and a frame puts in only the numbers that move between
// them, each a whole count of hundredths printed from cached texts.
//
// The engines differ on how such a text is put together fastest. WebKit, the
// shell's engine, writes it byte by byte into a buffer and decodes it once in
// about half the time it takes to join strings; Chromium joins strings faster.
// In both, the frame runs on caches the page's rendering has just cooled, so
// the bytes come from flat tables, with no per-number objects to visit.
import { cachedWholes, shortCents, wholeText } from "./numberText";

export type PathForm = "bytes" | "joined";
// Chromium has the `chrome` global; WebKit and Gecko do not.
const enginePathForm: PathForm = "chrome" in globalThis ? "joined" : "bytes";

const minus = 0x2d;
// A sign, four digits and three of the cents.
const longestNumber = 8;
// The texts are ASCII: the single-byte decoder reads them fastest.
const decoder = new TextDecoder("latin1");

// The bytes of whole numbers below `cachedWholes`, four at 4w, their count at
// w (0 until first needed), and of every count of hundredths as the shortest
// print ends (".05", ".5", ""), three at 3c, their count at c.
const wholeDigits = new Uint8Array(4 * cachedWholes);
const wholeLength = new Uint8Array(cachedWholes);
const centDigits = new Uint8Array(3 * shortCents.length);
const centLength = Uint8Array.from(shortCents, (cents, c) => {
  for (let i = 0; i < cents.length; i++) centDigits[3 * c + i] = cents.charCodeAt(i);
  return cents.length;
});

function wholeBytes(whole: number): number {
  const text = wholeText(whole);
  for (let i = 0; i < text.length; i++) wholeDigits[4 * whole + i] = text.charCodeAt(i);
  return (wholeLength[whole] = text.length);
}

export class PathTemplate {
  private readonly parts: readonly string[];
  private pieces: string[] | undefined;
  private readonly partBytes: Uint8Array;
  // Where each part ends in `partBytes`.
  private readonly ends: Int32Array;
  // Room for the parts and the longest number the tables print, in each gap.
  private readonly bytes: Uint8Array;

  // The fixed parts, one more than the numbers: the text is parts[0],
  // numbers[0], parts[1], ..., numbers[n - 1], parts[n].
  constructor(
    parts: readonly string[],
    private readonly form: PathForm = enginePathForm,
  ) {
    this.parts = parts;
    const all = parts.join("");
    this.partBytes = Uint8Array.from(all, (ch) => ch.charCodeAt(0));
    let end = 0;
    this.ends = Int32Array.from(parts, (part) => (end += part.length));
    this.bytes = new Uint8Array(all.length + longestNumber * (parts.length - 1));
  }

  // The text with these numbers, each a count of hundredths printed as the
  // shortest text of its value (as `${n / 100}` prints it).
  text(numbers: ArrayLike<number>): string {
    if (this.form === "joined") return this.joined(numbers);
    const { partBytes, ends, bytes } = this;
    const count = ends.length - 1;
    let at = 0;
    let from = 0;
    for (let i = 0; i < count; i++) {
      for (const to = ends[i]; from < to; from++) bytes[at++] = partBytes[from]!;
      const n = numbers[i];
      const size = n < 0 ? -n : n;
      const whole = Math.floor(size / 100);
      if (!(whole < cachedWholes) || !Number.isInteger(n)) return this.joined(numbers);
      if (n < 0) bytes[at++] = minus;
      const digits = wholeLength[whole] || wholeBytes(whole);
      for (let d = 4 * whole, end = d + digits; d < end; d++) bytes[at++] = wholeDigits[d]!;
      const cents = size - whole * 100;
      for (let d = 3 * cents, end = d + centLength[cents]; d < end; d++) bytes[at++] = centDigits[d]!;
    }
    for (const to = ends[count]; from < to; from++) bytes[at++] = partBytes[from]!;
    return decoder.decode(bytes.subarray(0, at));
  }

  // The same text joined from cached strings in one step: each number is
  // three pieces between the parts (sign, whole, cents), so no string is made
  // per number and the collector has half as much to sweep up after a frame.
  // Also for numbers beyond the byte tables.
  private joined(numbers: ArrayLike<number>): string {
    const pieces = (this.pieces ??= this.parts.flatMap((part, i) => (i === 0 ? [part] : ["", "", "", part])));
    for (let i = 1, k = 0; i < pieces.length; i += 4, k++) {
      const n = numbers[k];
      const size = n < 0 ? -n : n;
      if (Number.isInteger(n) && size < 1e15) {
        const whole = Math.floor(size / 100);
        pieces[i] = n < 0 ? "-" : "";
        pieces[i + 1] = wholeText(whole);
        pieces[i + 2] = shortCents[size - whole * 100]!;
      } else {
        pieces[i] = "";
        pieces[i + 1] = String(n / 100);
        pieces[i + 2] = "";
      }
    }
    return pieces.join("");
  }
}
