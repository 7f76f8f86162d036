// Launch, apart from the drawing: pull the catapult's arm back, let go, and
// the level is where the ball comes to rest on the floor.
import type { LevelContext } from "../contexts";
import { clamp } from "../kit/math";
import { SettlingRun } from "../kit/settlingRun";
import {
  armAngle,
  armTip,
  ballRadius,
  floorValue,
  flightStep,
  isTooKeen,
  launchVelocity,
  leftWall,
  pullAt,
  restingTop,
  restSpeed,
  rightWall,
  rollStep,
  type Ball,
} from "./launchMath";

const launchSettleMs = 800;
const tooKeenNoteMs = 900;
const fallBackSpeed = -70;
const flightWallKeep = 0.4;
const rollingLoopTopSpeed = 700;

export type LaunchPhase = "idle" | "pulling" | "flying" | "rolling" | "rest";

export type LaunchContext = Pick<LevelContext, "difficulty" | "sounds" | "commit" | "bounds">;

export interface LaunchDrawing {
  // The arm's rotation in radians, backwards (to the left) positive.
  angle: number;
  ball: { x: number; y: number; rotation: number };
}

export class LaunchRun extends SettlingRun {
  phase: LaunchPhase = "idle";
  note = "";
  private pull = 0;
  private rotation = 0;
  private restAt = 0;
  private noteTimer: ReturnType<typeof setTimeout> | undefined;
  private readonly ball: Ball;
  private readonly left = leftWall;
  private readonly right: number;

  constructor(
    private readonly ctx: LaunchContext,
    // Shows the note under the readout.
    private readonly showNote: (text: string) => void = () => {},
  ) {
    super(ctx, { settleMs: launchSettleMs, onLock: () => ctx.sounds.rolling(0) });
    this.right = rightWall(ctx.bounds.width);
    this.ball = { ...this.onArm(0), vx: 0, vy: 0 };
  }

  // A press on the field; false when it does not start a pull.
  press(now: number): boolean {
    if (this.settle.locked || this.phase === "flying" || this.phase === "rolling") return false;
    this.phase = "pulling";
    this.settle.input(now);
    this.pull = 0;
    Object.assign(this.ball, this.onArm(0), { vx: 0, vy: 0 });
    this.ctx.sounds.play("tick", { gain: 0.4 });
    return true;
  }

  // The pointer at field x while pulling.
  drag(x: number): void {
    if (this.phase === "pulling") this.pull = pullAt(x, this.ctx.difficulty.launchPullMax);
  }

  release(): void {
    if (this.phase !== "pulling") return;
    const max = this.ctx.difficulty.launchPullMax;
    Object.assign(this.ball, this.onArm(armAngle(this.pull, max)));
    if (isTooKeen(this.pull, max)) {
      Object.assign(this.ball, { vx: fallBackSpeed, vy: 0 });
      this.setNote("too keen");
      this.ctx.sounds.play("thud", { gain: 0.5, rate: 0.8 });
    } else {
      Object.assign(this.ball, launchVelocity(this.pull, max));
      this.ctx.sounds.play("whoosh", { gain: 0.65 });
    }
    this.phase = "flying";
    this.pull = 0;
  }

  frame(now: number, dt: number, bar: HTMLElement | null): LaunchDrawing {
    const { sounds, difficulty } = this.ctx;
    const ball = this.ball;
    const fromX = ball.x;
    const fromY = ball.y;
    if (this.phase === "flying") {
      const step = flightStep(ball, dt, restingTop);
      if (step.landed) sounds.play("thud", { gain: 0.45, rate: 1.2 });
      if (ball.x <= this.left || ball.x >= this.right) {
        ball.x = clamp(ball.x, this.left, this.right);
        ball.vx = -ball.vx * flightWallKeep;
      }
      if (step.rolling) this.phase = "rolling";
    } else if (this.phase === "rolling") {
      if (rollStep(ball, dt, this.left, this.right, difficulty.rollFriction)) {
        sounds.play("thud", { gain: 0.4, rate: 1.1 });
      }
      ball.y = restingTop;
      if (Math.abs(ball.vx) <= restSpeed) {
        this.phase = "rest";
        this.restAt = now;
      }
    }
    this.rotation += Math.hypot(ball.x - fromX, ball.y - fromY) / ballRadius;
    if (!this.settle.locked) {
      sounds.rolling(this.phase === "rolling" ? clamp(Math.abs(ball.vx) / rollingLoopTopSpeed, 0, 1) : 0);
    }
    const onArm = this.phase === "idle" || this.phase === "pulling";
    if (!onArm) this.value = floorValue(ball.x, this.left, this.right);
    if (this.phase === "rest") this.settle.input(this.restAt);
    this.settle.frame(now, this.phase !== "rest", bar);
    const angle = armAngle(this.pull, difficulty.launchPullMax);
    if (onArm) Object.assign(ball, this.onArm(angle));
    return { angle, ball: { x: ball.x, y: ball.y, rotation: this.rotation } };
  }

  override dispose(): void {
    super.dispose();
    clearTimeout(this.noteTimer);
    this.ctx.sounds.rolling(0);
  }

  // The ball's top left with its centre on the arm's tip.
  private onArm(angle: number): { x: number; y: number } {
    const tip = armTip(angle);
    return { x: tip.x - ballRadius, y: tip.y - ballRadius };
  }

  private setNote(text: string): void {
    clearTimeout(this.noteTimer);
    this.note = text;
    this.showNote(text);
    this.noteTimer = setTimeout(() => {
      this.note = "";
      this.showNote("");
    }, tooKeenNoteMs);
  }
}
