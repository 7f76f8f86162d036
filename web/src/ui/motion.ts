// The transitions of the script animations. Under the reduced-motion
// preference every one of them is instant, like the stylesheet's transitions
// (Motion's own "user" setting drops only movement, not fades).
import type { Transition } from "motion/react";
import { useReducedMotion } from "./useReducedMotion";

export const settleEase = [0.22, 1, 0.36, 1] as const;

export const instantTransition: Transition = { duration: 0 };

export function motionTransition(transition: Transition, reducedMotion: boolean): Transition {
  return reducedMotion ? instantTransition : transition;
}

export function useMotionTransition(transition: Transition): Transition {
  return motionTransition(transition, useReducedMotion());
}
