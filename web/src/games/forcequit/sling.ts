// The slingshot and the judging of a launch, without any drawing or physics
// engine: pull limits, launch velocity, the preview path, fallen blocks and
// the app the sheet offers.
import { clamp } from "../kit/math";
import type { RunningApp } from "../../bridge/types";
import type { TowerBlock } from "./blockMeasures";

export interface Vec {
  x: number;
  y: number;
}

export interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

const slingPostX = 130;
export const ballRadius = 8;
export const minPull = 10;
export const maxPreviewDots = 90;
export const stepMs = 1000 / 60;
// Per physics step: the engine's default gravity and the ball's air friction.
const gravityPerStep = 0.001 * stepMs * stepMs;
export const ballAirFriction = 0.002;

export interface SlingScene {
  groundY: number;
  // The top of the fork.
  forkTop: number;
  rest: Vec;
}

export function slingScene(height: number): SlingScene {
  const groundY = height - 22;
  const forkTop = groundY - 60;
  return { groundY, forkTop, rest: { x: slingPostX, y: forkTop + 6 } };
}

export function clampPull(pull: Vec, max: number): Vec {
  const length = Math.hypot(pull.x, pull.y);
  if (length <= max) return { ...pull };
  return { x: (pull.x / length) * max, y: (pull.y / length) * max };
}

// The pull for a pointer: at most `max` long, and never so far down that the
// pouch comes within 9 px of the ground.
export function aimPull(pointer: Vec, scene: SlingScene, max: number): Vec {
  const pull = clampPull({ x: pointer.x - scene.rest.x, y: pointer.y - scene.rest.y }, max);
  const lowest = scene.groundY - 9 - scene.rest.y;
  return { x: pull.x, y: Math.min(pull.y, lowest) };
}

// Launch velocity in px/s, against the pull.
export function slingVelocity(pull: Vec, max: number, speed: number): Vec {
  const length = Math.hypot(pull.x, pull.y);
  if (length === 0) return { x: 0, y: 0 };
  const v = speed * (0.2 + 0.8 * clamp(length / max, 0, 1) ** 1.5);
  return { x: (-pull.x / length) * v, y: (-pull.y / length) * v };
}

function nearBox(p: Vec, box: Box, margin: number): boolean {
  return p.x >= box.minX - margin && p.x <= box.maxX + margin && p.y >= box.minY - margin && p.y <= box.maxY + margin;
}

// The ball's path from start at the launch velocity (px/s), one dot every
// second physics step, until it lands, leaves the stage sideways, nears a
// block, or runs out of dots or steps.
export function trajectoryDots(
  start: Vec,
  velocity: Vec,
  blocks: readonly Box[],
  width: number,
  groundY: number,
): Vec[] {
  const dots: Vec[] = [];
  let { x, y } = start;
  let vx = velocity.x / 60;
  let vy = velocity.y / 60;
  for (let step = 1; step <= 599 && dots.length < maxPreviewDots; step++) {
    vx *= 1 - ballAirFriction;
    vy *= 1 - ballAirFriction;
    vy += gravityPerStep;
    x += vx;
    y += vy;
    if (y + ballRadius >= groundY || x < 0 || x > width) break;
    if (blocks.some((box) => nearBox({ x, y }, box, ballRadius))) break;
    if (step % 2 === 0) dots.push({ x, y });
  }
  return dots;
}

export function previewDotRadius(index: number): number {
  return 2.5 - (1.3 * index) / maxPreviewDots;
}

export interface BodyPose {
  x: number;
  y: number;
  angle: number;
}

// The tilt from level, so that a block on its head counts as level.
function tiltOf(angle: number): number {
  const folded = ((angle % Math.PI) + Math.PI) % Math.PI;
  return Math.min(folded, Math.PI - folded);
}

export function hasFallen(block: TowerBlock, pose: BodyPose, stage: { width: number; height: number }): boolean {
  return (
    pose.x < 0 ||
    pose.x > stage.width ||
    pose.y > stage.height ||
    pose.y - block.y > block.h / 2 ||
    Math.abs(pose.x - block.x) > block.w / 2 ||
    tiltOf(pose.angle) > 0.87
  );
}

// The app with the most bytes; the first of them on a tie.
export function biggestApp(apps: readonly RunningApp[]): RunningApp | undefined {
  let best: RunningApp | undefined;
  for (const app of apps) if (!best || app.bytes > best.bytes) best = app;
  return best;
}

// "Try again": the app grows by the leak factor and goes to the end of the list.
export function cameBackBigger(apps: readonly RunningApp[], chosen: RunningApp, leak: number): RunningApp[] {
  return [...apps.filter((app) => app !== chosen), { ...chosen, bytes: chosen.bytes * leak }];
}
