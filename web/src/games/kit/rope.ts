// A hanging rope: Verlet nodes with distance constraints that only shorten.

export interface RopeNode {
  x: number;
  y: number;
  px: number;
  py: number;
}

export interface Point {
  x: number;
  y: number;
}

const gravity = 900;
const damping = 0.94;
const passes = 8;
const maxStep = 1 / 60;

export class Rope {
  readonly nodes: RopeNode[];
  readonly segment: number;

  constructor(x0: number, y0: number, x1: number, y1: number, count: number, slack = 1.35) {
    if (!Number.isInteger(count) || count < 2) {
      throw new RangeError("a rope needs at least 2 nodes");
    }
    this.nodes = [];
    for (let i = 0; i < count; i++) {
      const t = i / (count - 1);
      const x = x0 + (x1 - x0) * t;
      const y = y0 + (y1 - y0) * t;
      this.nodes.push({ x, y, px: x, py: y });
    }
    this.segment = (Math.hypot(x1 - x0, y1 - y0) / (count - 1)) * slack;
  }

  step(dt: number, start: Point, end: Point): void {
    const h = Math.min(dt, maxStep);
    for (const node of this.nodes) {
      const vx = (node.x - node.px) * damping;
      const vy = (node.y - node.py) * damping;
      node.px = node.x;
      node.py = node.y;
      node.x += vx;
      node.y += vy + gravity * h * h;
    }
    const first = this.nodes[0];
    const last = this.nodes[this.nodes.length - 1];
    for (let pass = 0; pass < passes; pass++) {
      first.x = start.x;
      first.y = start.y;
      last.x = end.x;
      last.y = end.y;
      for (let i = 0; i + 1 < this.nodes.length; i++) {
        const a = this.nodes[i];
        const b = this.nodes[i + 1];
        const dx = b.x - a.x;
        const dy = b.y - a.y;
        const d = Math.hypot(dx, dy) || 1e-4;
        if (d <= this.segment) continue;
        const shift = (d - this.segment) / 2 / d;
        a.x += dx * shift;
        a.y += dy * shift;
        b.x -= dx * shift;
        b.y -= dy * shift;
      }
    }
  }

  points(): string {
    return this.nodes.map((n) => `${n.x.toFixed(1)},${n.y.toFixed(1)}`).join(" ");
  }
}
