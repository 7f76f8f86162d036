// A damped spring stepped with semi-implicit Euler in fixed sub-steps.

export interface SpringPreset {
  stiffness: number;
  damping: number;
  mass: number;
  precision: number;
}

export const springPresets = {
  heavy: { stiffness: 170, damping: 22, mass: 1.6, precision: 0.01 },
  firm: { stiffness: 260, damping: 26, mass: 1, precision: 0.01 },
  crisp: { stiffness: 420, damping: 34, mass: 0.8, precision: 0.005 },
  skittish: { stiffness: 340, damping: 20, mass: 0.7, precision: 0.05 },
} as const satisfies Record<string, SpringPreset>;

const subStep = 1 / 120;
const maxFrame = 0.064;

export class Spring {
  value: number;
  velocity = 0;
  target: number;
  private preset: SpringPreset;

  constructor(value: number, preset: SpringPreset = springPresets.firm) {
    this.value = value;
    this.target = value;
    this.preset = { ...preset };
  }

  configure(fields: Partial<SpringPreset>): void {
    this.preset = { ...this.preset, ...fields };
  }

  snap(v: number): void {
    this.value = v;
    this.target = v;
    this.velocity = 0;
  }

  get settled(): boolean {
    const { precision } = this.preset;
    return Math.abs(this.value - this.target) < precision && Math.abs(this.velocity) < 10 * precision;
  }

  step(dt: number): number {
    const { stiffness, damping, mass } = this.preset;
    let remaining = Math.min(dt, maxFrame);
    while (remaining > 0) {
      const h = Math.min(remaining, subStep);
      remaining -= h;
      const force = -stiffness * (this.value - this.target) - damping * this.velocity;
      this.velocity += (force / mass) * h;
      this.value += this.velocity * h;
    }
    if (this.settled) {
      this.value = this.target;
      this.velocity = 0;
    }
    return this.value;
  }
}

export class Spring2D {
  readonly x: Spring;
  readonly y: Spring;

  constructor(x: number, y: number, preset: SpringPreset = springPresets.firm) {
    this.x = new Spring(x, preset);
    this.y = new Spring(y, preset);
  }

  configure(fields: Partial<SpringPreset>): void {
    this.x.configure(fields);
    this.y.configure(fields);
  }

  setTarget(x: number, y: number): void {
    this.x.target = x;
    this.y.target = y;
  }

  snap(x: number, y: number): void {
    this.x.snap(x);
    this.y.snap(y);
  }

  step(dt: number): { x: number; y: number } {
    return { x: this.x.step(dt), y: this.y.step(dt) };
  }

  get settled(): boolean {
    return this.x.settled && this.y.settled;
  }
}
