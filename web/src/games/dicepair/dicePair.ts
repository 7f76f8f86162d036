// Two dice read as tens and units: rolls tumble the faces and settle on one
// of the 36 numbers 11..66 whose digits are both 1 to 6.
import type { LevelContext } from "../contexts";
import { clamp } from "../kit/math";

export type Face = 1 | 2 | 3 | 4 | 5 | 6;

export function rollDie(random: () => number): Face {
  return (Math.floor(random() * 6) + 1) as Face;
}

export function diceValue(first: number, second: number): number {
  return 10 * first + second;
}

// The wait between two face changes: 50 ms at first, 330 ms at the end.
export function tumbleDelay(progress: number): number {
  return 50 + clamp(progress, 0, 1) ** 3 * 280;
}

// The pips of each face as (column, row) cells of a 3 x 3 grid.
export const pipLayouts: Record<Face, [number, number][]> = {
  1: [[1, 1]],
  2: [
    [0, 0],
    [2, 2],
  ],
  3: [
    [0, 0],
    [1, 1],
    [2, 2],
  ],
  4: [
    [0, 0],
    [2, 0],
    [0, 2],
    [2, 2],
  ],
  5: [
    [0, 0],
    [2, 0],
    [1, 1],
    [0, 2],
    [2, 2],
  ],
  6: [
    [0, 0],
    [2, 0],
    [0, 1],
    [2, 1],
    [0, 2],
    [2, 2],
  ],
};

const reducedTumbleMs = 200;
// The first die stops changing at this share of the tumble.
const firstDieStops = 0.66;

type DicePhase = "idle" | "rolling" | "ready";

export interface DicePairState {
  phase: DicePhase;
  faces: [Face, Face];
  rolls: number;
}

export type DicePairContext = Pick<LevelContext, "difficulty" | "sounds" | "reducedMotion" | "commit" | "random">;

export class DicePairRoll {
  private state: DicePairState = { phase: "idle", faces: [1, 1], rolls: 0 };
  private start = 0;
  private tumbleMs = 0;
  private nextChange = 0;
  private kept = false;

  constructor(
    private readonly ctx: DicePairContext,
    // Told of every new state (a new object each time).
    private readonly onChange: (state: DicePairState) => void,
  ) {}

  get current(): DicePairState {
    return this.state;
  }

  roll(now: number): void {
    if (this.state.phase === "rolling" || this.kept) return;
    this.update({ phase: "rolling", rolls: this.state.rolls + 1 });
    this.ctx.sounds.play("thud", { gain: 0.5, rate: 1.2 });
    this.start = now;
    this.tumbleMs = this.ctx.reducedMotion ? reducedTumbleMs : this.ctx.difficulty.diceTumbleMs;
    this.nextChange = now;
  }

  frame(now: number): void {
    if (this.state.phase !== "rolling") return;
    const progress = this.tumbleMs > 0 ? Math.min(1, (now - this.start) / this.tumbleMs) : 1;
    if (now >= this.nextChange) {
      this.nextChange = now + tumbleDelay(progress);
      const [first] = this.state.faces;
      this.update({
        faces: [progress < firstDieStops ? rollDie(this.ctx.random) : first, rollDie(this.ctx.random)],
      });
      this.ctx.sounds.play("tick", { gain: 0.25, rate: 1.4 });
    }
    if (progress >= 1) {
      this.update({ phase: "ready" });
      this.ctx.sounds.play("detent", { gain: 0.6 });
    }
  }

  // Commits the faces shown; only once the dice are at rest.
  keep(): boolean {
    if (this.state.phase !== "ready" || this.kept) return false;
    this.kept = true;
    this.ctx.commit(diceValue(...this.state.faces));
    return true;
  }

  private update(change: Partial<DicePairState>): void {
    this.state = { ...this.state, ...change };
    this.onChange(this.state);
  }
}
