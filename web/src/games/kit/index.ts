// The game kit: springs, a rope, numeric helpers, the readout, the settle bar,
// the frame loop and pointer gestures.
export { Spring, Spring2D, springPresets, type SpringPreset } from "./spring";
export { Rope, type RopeNode, type Point } from "./rope";
export { clamp, mapRange, roundHalfUp } from "./math";
export { settleProgress, lockToCommitMs } from "./settle";
export { SettleLock, type SettleLockOptions } from "./settleLock";
export { Readout, type ReadoutProps } from "./Readout";
export { startFrameLoop, useFrameLoop, maxFrameDt, type FrameInfo } from "./frameLoop";
export { followPointer, usePointerGesture, type PointerGesture } from "./pointer";
