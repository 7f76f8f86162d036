// The geometry and rules of Plug it in: where the socket and the plug sit,
// when an insert registers, how the socket bobs and how far a pull goes.
import { clamp } from "../kit/math";

export const plugBodyWidth = 44;
const prongLength = 10;
// An insert registers when the prong tip is this close to the socket's face...
const insertReach = 6;
// ...and the plug's centre is less than this far above or below the socket's.
const insertTolerance = 22;
const socketBobHz = 0.31;
export const plugTauntMs = 900;
export const plugCommitDelayMs = 620;

const plugTaunts = ["wrong way up", "other way", "not like that", "try again", "nope", "closer", "still no"] as const;

export interface PlugScene {
  width: number;
  height: number;
  // The socket's centre height and its face (left side).
  socketY: number;
  socketFace: number;
  seatedX: number;
  restX: number;
  anchor: { x: number; y: number };
}

export function plugScene(width: number, height: number): PlugScene {
  const socketFace = width - 34;
  return {
    width,
    height,
    socketY: 0.56 * height,
    socketFace,
    seatedX: socketFace - 20,
    restX: Math.max(44, 0.3 * width),
    anchor: { x: -26, y: height - 18 },
  };
}

// The socket's vertical offset at a time in seconds on the page clock.
export function socketOffset(seconds: number, drift: number, reducedMotion: boolean): number {
  return reducedMotion ? 0 : Math.sin(2 * Math.PI * socketBobHz * seconds) * drift;
}

// Whether a plug centred at (x, y) meets the socket's face while the socket
// sits at height socketY.
export function insertRegisters(scene: PlugScene, x: number, y: number, socketY: number): boolean {
  const prongTip = x + plugBodyWidth / 2 + prongLength;
  return prongTip >= scene.socketFace - insertReach && Math.abs(y - socketY) < insertTolerance;
}

// The taunt of the n-th thrown-back insert (n from 1).
export function plugTaunt(n: number): string {
  return plugTaunts[(((n - 1) % plugTaunts.length) + plugTaunts.length) % plugTaunts.length];
}

// Only leftward movement pulls; the result is in px.
export function pullDistance(startX: number, pointerX: number): number {
  return Math.max(0, startX - pointerX);
}

export function pullFraction(distance: number, breakDistance: number): number {
  return clamp(distance / breakDistance, 0, 1);
}

// Where a dragged plug may go: its centre stays on the stage and never past
// the socket's face by more than 8 px.
export function dragTarget(scene: PlugScene, x: number, y: number): { x: number; y: number } {
  return {
    x: clamp(x, 28, scene.socketFace + 8),
    y: clamp(y, 26, scene.height - 26),
  };
}
