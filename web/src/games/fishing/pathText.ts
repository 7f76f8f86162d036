// A path text written byte by byte into a buffer and read out as one string.
// The pond prints hundreds of numbers a frame: in WebKit, the shell's engine,
// copying each number's bytes from a table and decoding the whole once costs
// about half of joining strings (in Chromium it costs somewhat more).
import { cachedWholes, shortCents, wholeText } from "./numberText";

const space = 0x20;
const minus = 0x2d;
const encoder = new TextEncoder();
// The texts are ASCII: the single-byte decoder reads them fastest in both
// engines.
const decoder = new TextDecoder("latin1");

// The bytes of the cached number texts: whole numbers below `cachedWholes`,
// made when first needed, and every count of hundredths as the shortest print
// ends (".05", ".5", "").
const wholeBytes: Uint8Array[] = [];
const centBytes = shortCents.map((cents) => encoder.encode(cents));

export class PathText {
  private bytes = new Uint8Array(1024);
  private length = 0;

  // A command letter ("M", "Q", ...).
  letter(code: string): this {
    this.room(1);
    this.bytes[this.length++] = code.charCodeAt(0);
    return this;
  }

  // The point (x, y), each a whole count of hundredths, printed as the
  // shortest text of that value (as `${x / 100}` prints it).
  point(x: number, y: number): this {
    this.hundredths(x);
    this.room(1);
    this.bytes[this.length++] = space;
    this.hundredths(y);
    return this;
  }

  // A space between two points.
  gap(): this {
    this.room(1);
    this.bytes[this.length++] = space;
    return this;
  }

  // The text written since the last call; the buffer starts empty again.
  take(): string {
    const text = decoder.decode(this.bytes.subarray(0, this.length));
    this.length = 0;
    return text;
  }

  private hundredths(count: number): void {
    const size = count < 0 ? -count : count;
    const whole = Math.floor(size / 100);
    if (!(whole < cachedWholes) || !Number.isInteger(count)) {
      this.ascii(String(count / 100));
      return;
    }
    const digits = (wholeBytes[whole] ??= encoder.encode(wholeText(whole)));
    const cents = centBytes[size - whole * 100]!;
    this.room(1 + digits.length + cents.length);
    const { bytes } = this;
    if (count < 0) bytes[this.length++] = minus;
    for (let i = 0; i < digits.length; i++) bytes[this.length++] = digits[i]!;
    for (let i = 0; i < cents.length; i++) bytes[this.length++] = cents[i]!;
  }

  private ascii(text: string): void {
    this.room(text.length);
    for (let i = 0; i < text.length; i++) this.bytes[this.length++] = text.charCodeAt(i);
  }

  private room(more: number): void {
    if (this.length + more <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(2 * this.bytes.length, this.length + more));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }
}
