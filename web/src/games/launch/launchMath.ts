// The catapult's field, in px from the field's top left, y downwards. The
// ball's position is its top left corner; it is 14 px across.
import { clamp } from "../kit/math";

const hinge = { x: 56, y: 158 };
const armLength = 46;
const ballSize = 14;
export const ballRadius = ballSize / 2;
export const restingTop = 144;
export const leftWall = 10;
export const rightWall = (width: number) => width - 24;
const maxArmAngle = (52 * Math.PI) / 180;
const maxPullFactor = 1.4;
const tooKeenFactor = 1.14;
const topSpeed = 900;
const gravity = 1500;
const stopBounceSpeed = 70;
const bounceKeep = 0.45;
const bounceKeepAcross = 0.86;
const rollDrag = 26;
const wallKeep = 0.42;
export const restSpeed = 3;

export interface Ball {
  x: number;
  y: number;
  vx: number;
  vy: number;
}

export const armAngle = (pull: number, max: number) => (Math.min(pull, max) / max) * maxArmAngle;

export function armTip(angle: number): { x: number; y: number } {
  return { x: hinge.x - Math.sin(angle) * armLength, y: hinge.y - Math.cos(angle) * armLength };
}

// The pull for a pointer at field x: how far left of the hinge it is.
export const pullAt = (x: number, max: number) => clamp(hinge.x - x, 0, maxPullFactor * max);

export const isTooKeen = (pull: number, max: number) => pull > tooKeenFactor * max;

export function launchVelocity(pull: number, max: number): { vx: number; vy: number } {
  const n = clamp(pull / max, 0, 1);
  const speed = topSpeed * (0.18 + 0.82 * n * n);
  return { vx: speed * Math.SQRT1_2, vy: -speed * Math.SQRT1_2 };
}

// One step of flight; reports whether the ball touched the floor and whether
// it stopped bouncing and now rolls.
export function flightStep(ball: Ball, dt: number, floor: number): { landed: boolean; rolling: boolean } {
  ball.vy += gravity * dt;
  ball.x += ball.vx * dt;
  ball.y += ball.vy * dt;
  if (ball.y < floor) return { landed: false, rolling: false };
  ball.y = floor;
  if (Math.abs(ball.vy) < stopBounceSpeed) {
    ball.vy = 0;
    return { landed: true, rolling: true };
  }
  ball.vy = -ball.vy * bounceKeep;
  ball.vx *= bounceKeepAcross;
  return { landed: true, rolling: false };
}

// One step of rolling between the walls; reports a wall bounce.
export function rollStep(ball: Ball, dt: number, left: number, right: number, friction: number): boolean {
  let v = ball.vx * Math.exp(-friction * dt);
  const size = Math.max(0, Math.abs(v) - rollDrag * dt);
  v = Math.sign(v) * size;
  ball.x += v * dt;
  let bounced = false;
  if (ball.x < left || ball.x > right) {
    ball.x = clamp(ball.x, left, right);
    v = -v * wallKeep;
    if (Math.abs(v) < restSpeed) v = 0;
    bounced = true;
  }
  ball.vx = v;
  return bounced;
}

export function floorValue(x: number, left: number, right: number): number {
  if (right <= left) return 0;
  return ((x - left) / (right - left)) * 100;
}

export interface Tick {
  value: number;
  x: number;
  major: boolean;
}

export function floorTicks(width: number): Tick[] {
  return Array.from({ length: 11 }, (_, i) => {
    const value = i * 10;
    return { value, x: 17 + (value / 100) * (width - 34), major: value % 50 === 0 };
  });
}
