// A recording stand-in for the canvas 2D context, which jsdom lacks: every
// drawing call is kept with the brush it was made with, and reading pixels
// back answers with as many opaque pixels as the test asks for.
import { vi } from "vitest";

export interface Brush {
  lineWidth: number;
  lineCap: string;
  lineJoin: string;
  strokeStyle: string;
  fillStyle: string;
}

export interface DrawCall {
  name: string;
  args: unknown[];
  brush: Brush;
}

const recorded = [
  "setTransform",
  "clearRect",
  "translate",
  "scale",
  "clip",
  "beginPath",
  "arc",
  "fill",
  "moveTo",
  "lineTo",
  "stroke",
  "drawImage",
] as const;

export class RecordingContext2D implements Brush {
  readonly calls: DrawCall[] = [];
  lineWidth = 1;
  lineCap = "butt";
  lineJoin = "miter";
  strokeStyle = "#000000";
  fillStyle = "#000000";
  // How many pixels of the next getImageData are opaque (alpha 255).
  opaque: () => number = () => 0;

  constructor(readonly canvas: HTMLCanvasElement) {
    for (const name of recorded) {
      (this as unknown as Record<string, (...args: unknown[]) => void>)[name] = (...args) =>
        void this.calls.push({ name, args, brush: this.brush() });
    }
  }

  getImageData(x: number, y: number, width: number, height: number) {
    this.calls.push({ name: "getImageData", args: [x, y, width, height], brush: this.brush() });
    const data = new Uint8ClampedArray(width * height * 4);
    const opaque = Math.min(this.opaque(), width * height);
    for (let i = 0; i < opaque; i++) data[i * 4 + 3] = 255;
    return { data, width, height };
  }

  named(name: string): DrawCall[] {
    return this.calls.filter((call) => call.name === name);
  }

  private brush(): Brush {
    const { lineWidth, lineCap, lineJoin, strokeStyle, fillStyle } = this;
    return { lineWidth, lineCap, lineJoin, strokeStyle, fillStyle };
  }
}

// A path that only remembers its data.
export class RecordedPath2D {
  constructor(readonly d: string) {}
}

// Gives every canvas a recording context and the page a Path2D; undone by
// vi.restoreAllMocks() and vi.unstubAllGlobals(). `opaque` answers, for a
// context, how many pixels its next read-back holds (0 unless given).
export function installCanvasDouble(opaque?: (context: RecordingContext2D) => number) {
  const contexts = new Map<HTMLCanvasElement, RecordingContext2D>();
  vi.stubGlobal("Path2D", RecordedPath2D);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    let context = contexts.get(this);
    if (!context) {
      const created = new RecordingContext2D(this);
      if (opaque) created.opaque = () => opaque(created);
      context = created;
      contexts.set(this, context);
    }
    return context as unknown as CanvasRenderingContext2D;
  } as never);
  return {
    contexts,
    of: (canvas: HTMLCanvasElement) => contexts.get(canvas)!,
    // The context of the one canvas that is not in the document.
    offscreen: () => [...contexts.values()].find((c) => !c.canvas.isConnected)!,
  };
}
