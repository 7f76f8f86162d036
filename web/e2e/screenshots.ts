// Reference pictures: a part of the page as drawn, kept in the repository
// under e2e/screens/<engine>/<name>.png (the two engines draw differently),
// and compared with the page as it is drawn now. QP_UPDATE_SCREENSHOTS=1
// writes the pictures as drawn instead, to make or refresh the references.
//
// The comparison is the whole-program tests' (tests/e2e/qp_e2e.py,
// pixels_apart): ImageMagick counts the pixels whose colours lie further apart
// than a fuzz. It is made twice: no pixel may be further apart than
// `edgeFuzzPercent` (anything drawn in another place or another grey is), and
// only a few may differ by more than `fuzzPercent`, the shades by which an
// engine smooths the same edge differently from one run to the next (WebKit
// does so for lines drawn in SVG).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { engine, type OpenedPage } from "./harness";
import { encodeGreyPng, lightness, pixelAt } from "./png";

const updatingScreenshots = process.env.QP_UPDATE_SCREENSHOTS === "1";

const referenceFolder = resolve(import.meta.dirname, "screens", engine);

// Colours closer than this share of the range count as the same.
const fuzzPercent = 2;
// Smoothed edges differ by less than this share of the range.
const edgeFuzzPercent = 12;
// The share of a picture's pixels whose smoothing may differ.
const smoothedShare = 0.01;

let failedFolder: string | undefined;

function pixelsApart(a: string, b: string, fuzz: number): number | string {
  const result = spawnSync("compare", ["-metric", "AE", "-fuzz", `${fuzz}%`, a, b, "null:"], {
    encoding: "utf8",
    timeout: 20_000,
  });
  const count = Number.parseFloat(result.stderr.split(/\s/)[0] ?? "");
  return Number.isFinite(count) && result.status !== 2
    ? count
    : `compare failed: ${result.stderr.trim() || result.error}`;
}

export interface PictureCheck {
  // Pixels further apart than smoothing explains (0 while updating).
  apart: number;
  // Pixels that differ at all, smoothed edges included, and how many may.
  differing: number;
  allowedDiffering: number;
  // What went wrong, with where the picture as drawn was put.
  problem?: string;
  // The darkest pixel's lightness: 255 when nothing at all was drawn.
  darkest: number;
}

// Takes the element's box of the viewport as drawn and compares it with the
// reference `name`, or writes the reference when updating.
export async function checkPicture(opened: OpenedPage, selector: string, name: string): Promise<PictureCheck> {
  const box = (await opened.page.locator(selector).boundingBox())!;
  const shot = await opened.pixels();
  const device = {
    x: Math.round(box.x * shot.scale),
    y: Math.round(box.y * shot.scale),
    width: Math.round(box.width * shot.scale),
    height: Math.round(box.height * shot.scale),
  };
  let darkest = 255;
  for (let y = device.y; y < device.y + device.height; y++) {
    for (let x = device.x; x < device.x + device.width; x++)
      darkest = Math.min(darkest, lightness(pixelAt(shot, x, y)));
  }
  const allowedDiffering = Math.floor(device.width * device.height * smoothedShare);
  const png = encodeGreyPng(shot, device);
  const reference = join(referenceFolder, `${name}.png`);
  if (updatingScreenshots) {
    mkdirSync(referenceFolder, { recursive: true });
    writeFileSync(reference, png);
    return { apart: 0, differing: 0, allowedDiffering, darkest };
  }
  failedFolder ??= mkdtempSync(join(tmpdir(), `qp-screens-${engine}-`));
  const drawn = join(failedFolder, `${name}.png`);
  writeFileSync(drawn, png);
  const failed = (problem: string): PictureCheck => ({
    apart: Infinity,
    differing: Infinity,
    allowedDiffering,
    darkest,
    problem,
  });
  if (!existsSync(reference)) {
    return failed(`no reference ${reference} (drawn: ${drawn}); make it with QP_UPDATE_SCREENSHOTS=1`);
  }
  const differing = pixelsApart(reference, drawn, fuzzPercent);
  if (typeof differing === "string") return failed(`${differing} (drawn: ${drawn})`);
  // No pixel is further apart than the smaller fuzz lets pass, so none is
  // further than the larger.
  const apart = differing === 0 ? 0 : pixelsApart(reference, drawn, edgeFuzzPercent);
  if (typeof apart === "string") return failed(`${apart} (drawn: ${drawn})`);
  return {
    apart,
    differing,
    allowedDiffering,
    darkest,
    problem: `${apart} pixels apart and ${differing} differing from ${reference} (drawn: ${drawn})`,
  };
}
