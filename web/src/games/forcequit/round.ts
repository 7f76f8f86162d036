// One physics world of the game and the slingshot that shoots into it: the
// pull, the launch, fixed physics steps, the collision thuds, the settle wait
// and the judging of each launch. Drawing is left to the view.
import Matter from "matter-js";
import { Spring2D, springPresets } from "../kit/spring";
import {
  aimPull,
  hasFallen,
  minPull,
  slingScene,
  slingVelocity,
  stepMs,
  trajectoryDots,
  type SlingScene,
  type Vec,
} from "./sling";
import type { TowerBlock } from "./blockMeasures";
import { createBall, createWorld, disposeWorld, type TowerWorld } from "./world";

const { Body, Composite, Engine, Events } = Matter;

const maxFrameMs = 100;
export const judgeAfterMs = 3200;
const movingSpeed = 0.12;
const movingAngularSpeed = 0.01;
const goneMargin = 40;
const sinkDepth = 200;
const thudGapMs = 60;
const thudMinSpeed = 1.2;

export interface RoundTuning {
  forceQuitPullMax: number;
  forceQuitSpeed: number;
  forceQuitSettleMs: number;
}

export interface RoundEffects {
  play: (name: "tick" | "whoosh" | "thud", options: { gain: number; rate?: number }) => void;
  random: () => number;
}

export class TowerRound {
  readonly world: TowerWorld;
  readonly scene: SlingScene;
  ball: Matter.Body | null = null;
  launched = false;
  pulling = false;
  pull: Vec = { x: 0, y: 0 };
  dots: Vec[] = [];
  private readonly pouch: Spring2D;
  // The world's own clock: the physics time stepped so far. The settle wait
  // and the latest judging run on it, so that frames slower than the cap
  // (which advance the world less than the wall clock) never judge a launch
  // before the ball has had its flight.
  private worldMs = 0;
  private launchWorldMs = 0;
  private settleSince: number | null = null;
  private lastThud = -Infinity;
  private judged = false;
  private now = 0;
  private last: number | undefined;
  private carry = 0;
  private readonly onCollision: (event: Matter.IEventCollision<Matter.Engine>) => void;

  constructor(
    blocks: readonly TowerBlock[],
    private readonly stage: { width: number; height: number },
    private readonly tuning: RoundTuning,
    private readonly effects: RoundEffects,
  ) {
    this.scene = slingScene(stage.height);
    this.world = createWorld(blocks, { width: stage.width, groundY: this.scene.groundY });
    this.pouch = new Spring2D(this.scene.rest.x, this.scene.rest.y, springPresets.skittish);
    this.onCollision = (event) => this.thud(event.pairs);
    Events.on(this.world.engine, "collisionStart", this.onCollision);
  }

  get flying(): boolean {
    return this.ball !== null;
  }

  // Where the pouch (and the ball resting in it) is drawn.
  pouchAt(): Vec {
    if (this.pulling) return { x: this.scene.rest.x + this.pull.x, y: this.scene.rest.y + this.pull.y };
    return { x: this.pouch.x.value, y: this.pouch.y.value };
  }

  press(pointer: Vec): boolean {
    if (this.ball) return false;
    this.pulling = true;
    this.effects.play("tick", { gain: 0.35 });
    this.aim(pointer);
    return true;
  }

  move(pointer: Vec): void {
    if (this.pulling) this.aim(pointer);
  }

  // Lets the pouch go; true when a ball was launched.
  release(): boolean {
    if (!this.pulling) return false;
    this.pulling = false;
    this.dots = [];
    const pull = this.pull;
    const length = Math.hypot(pull.x, pull.y);
    const { rest } = this.scene;
    if (length < minPull) {
      this.pouch.snap(rest.x, rest.y);
      return false;
    }
    const { forceQuitPullMax, forceQuitSpeed } = this.tuning;
    const velocity = slingVelocity(pull, forceQuitPullMax, forceQuitSpeed);
    const from = { x: rest.x + pull.x, y: rest.y + pull.y };
    this.ball = createBall(from, { x: velocity.x / 60, y: velocity.y / 60 });
    Composite.add(this.world.engine.world, this.ball);
    this.pouch.snap(from.x, from.y);
    this.pouch.setTarget(rest.x, rest.y);
    this.effects.play("whoosh", { gain: 0.6 });
    this.launched = true;
    this.launchWorldMs = this.worldMs;
    this.settleSince = null;
    this.judged = false;
    return true;
  }

  // One animation frame. `running`: the game is aiming (not asking or
  // quitting), so physics may advance. Returns the fallen blocks once a
  // launch has been judged, else null.
  frame(now: number, running: boolean): TowerBlock[] | null {
    const elapsed = this.last === undefined ? 0 : Math.min(Math.max(now - this.last, 0), maxFrameMs);
    this.last = now;
    this.now = now;
    if (this.launched && running) {
      this.carry += elapsed;
      while (this.carry >= stepMs - 1e-9) {
        Engine.update(this.world.engine, stepMs);
        this.carry -= stepMs;
        this.worldMs += stepMs;
      }
    }
    for (const { body } of this.world.pieces) {
      if (!body.isStatic && body.position.y > this.stage.height + sinkDepth) Body.setStatic(body, true);
    }
    if (!this.pulling) this.pouch.step(elapsed / 1000);
    if (!this.ball || this.judged) return null;
    if (this.moving() && !this.ballGone()) this.settleSince = null;
    else this.settleSince ??= this.worldMs;
    const settled =
      this.settleSince !== null && this.worldMs - this.settleSince >= this.tuning.forceQuitSettleMs - 1e-6;
    if (!settled && this.worldMs - this.launchWorldMs < judgeAfterMs - 1e-6) return null;
    return this.judge();
  }

  // Bounding boxes of the blocks where they are now.
  blockBoxes() {
    return this.world.pieces
      .map(({ body }) => body.bounds)
      .map(({ min, max }) => ({
        minX: min.x,
        minY: min.y,
        maxX: max.x,
        maxY: max.y,
      }));
  }

  dispose(): void {
    Events.off(this.world.engine, "collisionStart", this.onCollision);
    disposeWorld(this.world);
    this.ball = null;
  }

  private aim(pointer: Vec): void {
    this.pull = aimPull(pointer, this.scene, this.tuning.forceQuitPullMax);
    const length = Math.hypot(this.pull.x, this.pull.y);
    if (length < minPull) {
      this.dots = [];
      return;
    }
    const { rest, groundY } = this.scene;
    const { forceQuitPullMax, forceQuitSpeed } = this.tuning;
    this.dots = trajectoryDots(
      { x: rest.x + this.pull.x, y: rest.y + this.pull.y },
      slingVelocity(this.pull, forceQuitPullMax, forceQuitSpeed),
      this.blockBoxes(),
      this.stage.width,
      groundY,
    );
  }

  private moving(): boolean {
    const bodies = this.world.pieces.map((p) => p.body);
    if (this.ball) bodies.push(this.ball);
    return bodies.some((b) => !b.isStatic && (b.speed > movingSpeed || b.angularSpeed > movingAngularSpeed));
  }

  private ballGone(): boolean {
    if (!this.ball) return true;
    const { x, y } = this.ball.position;
    const { width, height } = this.stage;
    return x < -goneMargin || x > width + goneMargin || y < -goneMargin || y > height + goneMargin;
  }

  private judge(): TowerBlock[] {
    this.judged = true;
    if (this.ball) Composite.remove(this.world.engine.world, this.ball);
    this.ball = null;
    return this.world.pieces
      .filter(({ block, body }) =>
        hasFallen(block, { x: body.position.x, y: body.position.y, angle: body.angle }, this.stage),
      )
      .map(({ block }) => block);
  }

  private thud(pairs: Matter.Pair[]): void {
    if (this.now - this.lastThud < thudGapMs) return;
    for (const { bodyA, bodyB } of pairs) {
      const speed = Math.hypot(bodyA.velocity.x - bodyB.velocity.x, bodyA.velocity.y - bodyB.velocity.y);
      if (speed < thudMinSpeed) continue;
      this.lastThud = this.now;
      this.effects.play("thud", { gain: Math.min(0.2 + speed / 14, 0.7), rate: 0.8 + this.effects.random() * 0.4 });
      return;
    }
  }
}
