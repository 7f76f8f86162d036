// Dice: shake the cup by dragging, let go, and two ten-sided digits tumble
// onto a number 0..99; keep it or shake again.
import type { LevelContext } from "../contexts";
import { clamp, roundHalfUp } from "../kit/math";

// How long a roll tumbles: 0.7 of the tumble time after a still press, up to
// 1.5 times it after 900 px of shaking.
export function shakeTumbleMs(tumble: number, distance: number): number {
  return tumble * (0.7 + clamp(distance / 900, 0, 1) * 0.8);
}

// The wait between digit changes while rolling: 40 ms at first, 300 ms at the end.
export function diceTickDelay(progress: number): number {
  return 40 + clamp(progress, 0, 1) ** 3 * 260;
}

// The shake energy after a move of `distance` px.
export function shakeEnergy(energy: number, distance: number): number {
  return Math.min(1, energy * 0.7 + distance * 0.06);
}

const shuffleEveryMs = 55;
const tensLockAt = 0.68;
// Largest tile offset in px at full energy.
const maxShakeOffset = 5;

type DicePhase = "idle" | "shaking" | "rolling" | "ready";

export interface Tile {
  digit: number;
  locked: boolean;
  dx: number;
  dy: number;
}

export interface DiceState {
  phase: DicePhase;
  rolls: number;
  value: number;
  tiles: [Tile, Tile];
}

export type DiceContext = Pick<
  LevelContext,
  "difficulty" | "sounds" | "reducedMotion" | "initial" | "commit" | "random"
>;

const digit = (random: () => number) => Math.floor(random() * 10);

// Before the first roll: the opening level's digits (at most 99), both locked.
export function startingDice(initial: number): DiceState {
  const value = roundHalfUp(clamp(initial, 0, 99));
  return {
    phase: "idle",
    rolls: 0,
    value,
    tiles: [
      { digit: Math.floor(value / 10), locked: true, dx: 0, dy: 0 },
      { digit: value % 10, locked: true, dx: 0, dy: 0 },
    ],
  };
}

export class DiceRun {
  private state: DiceState;
  private distance = 0;
  private energy = 0;
  private rollStart = 0;
  private duration = 0;
  private nextTick = 0;
  private lastShuffle = -Infinity;
  private kept = false;

  constructor(
    private readonly ctx: DiceContext,
    // Told of every new state (a new object each time).
    private readonly onChange: (state: DiceState) => void,
  ) {
    this.state = startingDice(ctx.initial);
  }

  get current(): DiceState {
    return this.state;
  }

  // A press on the cup; false when it is not taken (rolling, or kept).
  shake(): boolean {
    if (this.state.phase === "rolling" || this.kept) return false;
    this.distance = 0;
    this.energy = 0;
    this.lastShuffle = -Infinity;
    const [tens, units] = this.state.tiles;
    this.update({
      phase: "shaking",
      tiles: [
        { ...tens, locked: false },
        { ...units, locked: false },
      ],
    });
    return true;
  }

  move(distance: number): void {
    if (this.state.phase !== "shaking") return;
    this.distance += distance;
    this.energy = shakeEnergy(this.energy, distance);
  }

  release(now: number): void {
    if (this.state.phase !== "shaking") return;
    this.energy = 0;
    this.duration = this.ctx.reducedMotion ? 0 : shakeTumbleMs(this.ctx.difficulty.diceTumbleMs, this.distance);
    this.rollStart = now;
    this.nextTick = now;
    this.update({ phase: "rolling", rolls: this.state.rolls + 1 });
    this.ctx.sounds.play("roll", { gain: 0.7 });
  }

  frame(now: number): void {
    if (this.state.phase === "shaking") this.shakeFrame(now);
    else if (this.state.phase === "rolling") this.rollFrame(now);
  }

  keep(): boolean {
    if (this.state.phase !== "ready" || this.kept) return false;
    this.kept = true;
    this.ctx.sounds.play("lock");
    this.ctx.commit(this.state.value);
    return true;
  }

  private shakeFrame(now: number): void {
    if (now - this.lastShuffle < shuffleEveryMs) return;
    this.lastShuffle = now;
    const reach = this.ctx.reducedMotion ? 0 : this.energy * maxShakeOffset;
    const offset = () => (this.ctx.random() * 2 - 1) * reach;
    const tile = (t: Tile): Tile => ({ ...t, digit: digit(this.ctx.random), dx: offset(), dy: offset() });
    this.update({ tiles: [tile(this.state.tiles[0]), tile(this.state.tiles[1])] });
  }

  private rollFrame(now: number): void {
    const progress = this.duration > 0 ? (now - this.rollStart) / this.duration : 1;
    let [tens, units] = this.state.tiles;
    if (!tens.locked && progress >= tensLockAt) {
      tens = { ...tens, locked: true };
      this.update({ tiles: [tens, units] });
      this.ctx.sounds.play("thud", { gain: 0.45, rate: 1.2 });
    }
    if (progress >= 1) {
      const value = 10 * digit(this.ctx.random) + digit(this.ctx.random);
      this.update({
        phase: "ready",
        value,
        tiles: [
          { digit: Math.floor(value / 10), locked: true, dx: 0, dy: 0 },
          { digit: value % 10, locked: true, dx: 0, dy: 0 },
        ],
      });
      this.ctx.sounds.play("thud", { gain: 0.6 });
      return;
    }
    if (now >= this.nextTick) {
      this.nextTick = now + diceTickDelay(progress);
      units = { ...units, digit: digit(this.ctx.random) };
      if (!tens.locked) tens = { ...tens, digit: digit(this.ctx.random) };
      this.update({ tiles: [tens, units] });
      this.ctx.sounds.play("tick", { gain: 0.2, rate: 1.3 });
    }
  }

  private update(change: Partial<DiceState>): void {
    this.state = { ...this.state, ...change };
    this.onChange(this.state);
  }
}
