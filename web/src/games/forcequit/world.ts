// The tower's physics world: an engine with a static ground, one rectangle
// body per block, and the ball the slingshot adds.
import Matter from "matter-js";
import type { Vec } from "./sling";
import { ballAirFriction, ballRadius } from "./sling";
import type { TowerBlock } from "./blockMeasures";

const { Bodies, Body, Composite, Engine } = Matter;

interface TowerPiece {
  block: TowerBlock;
  body: Matter.Body;
}

export interface TowerWorld {
  engine: Matter.Engine;
  ground: Matter.Body;
  pieces: TowerPiece[];
}

const blockOptions = {
  friction: 0.4,
  frictionStatic: 0.5,
  restitution: 0.04,
  density: 0.0007,
} as const;

const ballOptions = {
  density: 0.05,
  restitution: 0.3,
  friction: 0.3,
  frictionAir: ballAirFriction,
} as const;

export function createWorld(blocks: readonly TowerBlock[], stage: { width: number; groundY: number }): TowerWorld {
  const engine = Engine.create({ positionIterations: 10, velocityIterations: 8 });
  const ground = Bodies.rectangle(stage.width / 2, stage.groundY + 30, stage.width, 60, {
    isStatic: true,
    friction: 0.9,
  });
  const pieces = blocks.map((block) => ({
    block,
    body: Bodies.rectangle(block.x, block.y, block.w, block.h, { ...blockOptions }),
  }));
  Composite.add(engine.world, [ground, ...pieces.map((p) => p.body)]);
  return { engine, ground, pieces };
}

// velocity: px per physics step.
export function createBall(position: Vec, velocity: Vec): Matter.Body {
  const ball = Bodies.circle(position.x, position.y, ballRadius, { ...ballOptions });
  Body.setVelocity(ball, velocity);
  return ball;
}

export function disposeWorld(world: TowerWorld): void {
  Composite.clear(world.engine.world, false, true);
  Engine.clear(world.engine);
}
