// Decodes the screenshots both browsers take (8-bit greyscale, RGB or RGBA
// PNG, not interlaced) into RGBA pixels, and writes a part of one as a
// greyscale PNG.
import { crc32, deflateSync, inflateSync } from "node:zlib";

export interface Pixels {
  width: number;
  height: number;
  data: Uint8Array; // RGBA, row after row
}

export type Rgba = [number, number, number, number];

const signature = [137, 80, 78, 71, 13, 10, 26, 10];
const channelsOf: Record<number, number> = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function decodePng(png: Uint8Array): Pixels {
  const bytes = Buffer.from(png.buffer, png.byteOffset, png.byteLength);
  if (!signature.every((value, i) => bytes[i] === value)) throw new Error("not a PNG image");
  let width = 0;
  let height = 0;
  let channels = 0;
  const compressed: Buffer[] = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = channelsOf[colour] ?? 0;
      if (depth !== 8 || !channels || interlace !== 0) {
        throw new Error(`unsupported PNG: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      }
    } else if (type === "IDAT") {
      compressed.push(body);
    } else if (type === "IEND") {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = width * channels;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? rows[out + x - channels] : 0;
      const up = y > 0 ? rows[out - stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[out - stride + x - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (predictor === undefined) throw new Error(`bad PNG filter ${filter}`);
      rows[out + x] = (line[x] + predictor) & 0xff;
    }
  }
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const pixel = rows.subarray(i * channels, (i + 1) * channels);
    const grey = channels <= 2;
    data[i * 4] = pixel[0];
    data[i * 4 + 1] = grey ? pixel[0] : pixel[1];
    data[i * 4 + 2] = grey ? pixel[0] : pixel[2];
    data[i * 4 + 3] = channels === 4 ? pixel[3] : channels === 2 ? pixel[1] : 255;
  }
  return { width, height, data };
}

// The pixel at device pixel (x, y), rounded down.
export function pixelAt(pixels: Pixels, x: number, y: number): Rgba {
  const px = Math.floor(x);
  const py = Math.floor(y);
  if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) {
    throw new Error(`pixel (${px}, ${py}) is outside the ${pixels.width} x ${pixels.height} screenshot`);
  }
  const at = (py * pixels.width + px) * 4;
  return [pixels.data[at], pixels.data[at + 1], pixels.data[at + 2], pixels.data[at + 3]];
}

// Mean of the red, green and blue channels: 0 for ink black, 255 for paper white.
export function lightness([r, g, b]: Rgba): number {
  return (r + g + b) / 3;
}

// The pixels inside `box` (device pixels) as an 8-bit greyscale PNG, each
// pixel's lightness rounded: the pages are drawn in greys, and one channel
// keeps the files small. Each row takes the filter that leaves it smallest.
export function encodeGreyPng(
  pixels: Pixels,
  box = { x: 0, y: 0, width: pixels.width, height: pixels.height },
): Buffer {
  const { x: left, y: top, width, height } = box;
  if (left < 0 || top < 0 || left + width > pixels.width || top + height > pixels.height || width < 1 || height < 1) {
    throw new Error(
      `box ${width} x ${height} at (${left}, ${top}) is outside the ${pixels.width} x ${pixels.height} picture`,
    );
  }
  const grey = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = ((top + y) * pixels.width + left + x) * 4;
      grey[y * width + x] = Math.round((pixels.data[at] + pixels.data[at + 1] + pixels.data[at + 2]) / 3);
    }
  }
  const raw = new Uint8Array((width + 1) * height);
  const candidate = new Uint8Array(width);
  for (let y = 0; y < height; y++) {
    const line = grey.subarray(y * width, (y + 1) * width);
    const above = y > 0 ? grey.subarray((y - 1) * width, y * width) : new Uint8Array(width);
    let best = Infinity;
    for (let filter = 0; filter <= 4; filter++) {
      let cost = 0;
      for (let x = 0; x < width; x++) {
        const a = x > 0 ? line[x - 1] : 0;
        const b = above[x];
        const c = x > 0 ? above[x - 1] : 0;
        const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
        candidate[x] = (line[x] - predictor) & 0xff;
        cost += candidate[x] < 128 ? candidate[x] : 256 - candidate[x];
      }
      if (cost < best) {
        best = cost;
        raw[y * (width + 1)] = filter;
        raw.set(candidate, y * (width + 1) + 1);
      }
    }
  }
  const chunk = (type: string, body: Uint8Array) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = 0; // greyscale
  return Buffer.concat([
    Buffer.from(signature),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", new Uint8Array(0)),
  ]);
}
