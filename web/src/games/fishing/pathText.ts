// A path text written digit by digit into a byte buffer and read out as one
// string. The pond prints hundreds of numbers a frame; joining them as
// strings costs the engines (WebKit's most of all) far more than writing the
// bytes and decoding them once.

const space = 0x20;
const minus = 0x2d;
const point = 0x2e;
const zero = 0x30;
// The texts are ASCII: the single-byte decoder reads them fastest in both
// engines.
const decoder = new TextDecoder("latin1");

export class PathText {
  private bytes = new Uint8Array(1024);
  private length = 0;
  private readonly digits = new Uint8Array(24);

  // A command letter ("M", "Q", ...).
  letter(code: string): this {
    this.room(1);
    this.bytes[this.length++] = code.charCodeAt(0);
    return this;
  }

  // The point (x, y), each a whole count of 1/`scale` (1, 100 or 1000), printed
  // as the shortest text of that value.
  point(x: number, y: number, scale: number): this {
    this.number(x, scale);
    this.room(1);
    this.bytes[this.length++] = space;
    this.number(y, scale);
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

  // `count` of 1/`scale`, as `${count / scale}` prints it for a whole count.
  private number(count: number, scale: number): void {
    const decimals = scale === 1000 ? 3 : scale === 100 ? 2 : scale === 1 ? 0 : -1;
    const size = count < 0 ? -count : count;
    if (decimals < 0 || !(size < 1e15) || !Number.isInteger(count)) {
      this.ascii(String(count / scale));
      return;
    }
    this.room(24);
    const { bytes, digits } = this;
    if (count < 0) bytes[this.length++] = minus;
    // The digits, lowest first, at least one whole digit.
    let n = 0;
    for (let rest = size; rest > 0 || n <= decimals; rest = Math.floor(rest / 10)) digits[n++] = zero + (rest % 10);
    let lowest = 0;
    while (lowest < decimals && digits[lowest] === zero) lowest++;
    for (let i = n - 1; i >= decimals; i--) bytes[this.length++] = digits[i]!;
    if (lowest < decimals) {
      bytes[this.length++] = point;
      for (let i = decimals - 1; i >= lowest; i--) bytes[this.length++] = digits[i]!;
    }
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
