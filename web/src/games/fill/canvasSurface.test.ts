import { afterEach, describe, expect, it, vi } from "vitest";
import { installCanvasDouble, RecordedPath2D } from "../../../test/canvasDouble";
import { canvasSurface } from "./canvasSurface";
import { outlinePaths } from "./fillMath";

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// A 348 px wide canvas on a screen of pixel ratio 2; the sample canvas reads
// back 1000 opaque pixels for the outline alone, then whatever `painted` says.
function surfaceOn(width = 348) {
  let painted = 0;
  const double = installCanvasDouble((context) => (context.named("drawImage").length ? painted : 1000));
  const canvas = document.createElement("canvas");
  document.body.append(canvas);
  const surface = canvasSurface({ canvas, width, path: outlinePaths.volume!, pixelRatio: 2, ink: "#222222" })!;
  const paint = double.of(canvas);
  const sample = double.offscreen();
  return { surface, canvas, paint, sample, setPainted: (n: number) => void (painted = n) };
}

describe("canvasSurface", () => {
  it("sizes the backing store by the pixel ratio and clips the brush to the placed outline", () => {
    const { canvas, paint } = surfaceOn();
    expect([canvas.width, canvas.height]).toEqual([696, 312]);
    expect(paint.calls.map((c) => c.name)).toEqual([
      "setTransform",
      "clearRect",
      "translate",
      "scale",
      "clip",
      "setTransform",
    ]);
    const [scaled, cleared, moved, zoomed, clip] = paint.calls.map((c) => c.args);
    expect(scaled).toEqual([2, 0, 0, 2, 0, 0]);
    expect(cleared).toEqual([0, 0, 348, 156]);
    // The 100 x 100 box scaled by 1.56 and centred across the canvas.
    expect(moved).toEqual([96, 0]);
    expect(zoomed[0]).toBeCloseTo(1.56, 12);
    expect((clip[0] as RecordedPath2D).d).toBe(outlinePaths.volume);
  });

  it("paints a dot and strokes with a 20 px round brush in ink", () => {
    const { surface, paint } = surfaceOn();
    surface.dot({ x: 120, y: 60 });
    surface.stroke({ x: 120, y: 60 }, { x: 150, y: 70 });
    const [arc] = paint.named("arc");
    expect(arc.args.slice(0, 3)).toEqual([120, 60, 10]);
    expect(paint.named("fill")[0].brush.fillStyle).toBe("#222222");
    expect(paint.named("moveTo")[0].args).toEqual([120, 60]);
    expect(paint.named("lineTo")[0].args).toEqual([150, 70]);
    expect(paint.named("stroke")[0].brush).toEqual({
      lineWidth: 20,
      lineCap: "round",
      lineJoin: "round",
      strokeStyle: "#222222",
      fillStyle: "#222222",
    });
  });

  it("measures the painted share on the 64 x 64 sample against the outline's own area", () => {
    const { surface, canvas, sample, setPainted } = surfaceOn();
    // The outline was filled once, squeezed into the sample.
    const [outlineScale] = sample.named("setTransform");
    expect(outlineScale.args).toEqual([64 / 348, 0, 0, 64 / 156, 0, 0]);
    expect((sample.named("fill")[0].args[0] as RecordedPath2D).d).toBe(outlinePaths.volume);
    setPainted(250);
    expect(surface.coverage()).toBe(0.25);
    expect(sample.named("drawImage").at(-1)!.args).toEqual([canvas, 0, 0, 64, 64]);
    expect(sample.named("getImageData").at(-1)!.args).toEqual([0, 0, 64, 64]);
    setPainted(1000);
    expect(surface.coverage()).toBe(1);
  });

  it("empties the canvas and clips again on clear", () => {
    const { surface, canvas, paint } = surfaceOn();
    canvas.width = 1;
    const before = paint.named("clip").length;
    surface.clear();
    expect(canvas.width).toBe(696);
    expect(paint.named("clip")).toHaveLength(before + 1);
  });

  it("covers nothing on a canvas of no width", () => {
    const { surface, sample } = surfaceOn(0);
    expect(surface.coverage()).toBe(0);
    expect(sample.named("drawImage")).toHaveLength(0);
  });
});
