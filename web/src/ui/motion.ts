// The transitions of the script animations. Under the reduced-motion
// preference every one of them is instant, like the stylesheet's transitions
// (Motion's own "user" setting drops only movement, not fades).
import type { FeatureBundle, Transition } from "motion/react";
import { useEffect, useState } from "react";
import { useReducedMotion } from "./useReducedMotion";

export const settleEase = [0.22, 1, 0.36, 1] as const;

const instantTransition: Transition = { duration: 0 };

function motionTransition(transition: Transition, reducedMotion: boolean): Transition {
  return reducedMotion ? instantTransition : transition;
}

export function useMotionTransition(transition: Transition): Transition {
  return motionTransition(transition, useReducedMotion());
}

// The panel draws its rows with Motion's light `m` components; the code that
// animates them (about a third of the panel's start) is fetched once, after
// the first draw. A failed fetch leaves the changes unanimated.
let motionFeatures: Promise<FeatureBundle | null> | undefined;
let arrivedFeatures: FeatureBundle | null | undefined;

export function loadMotionFeatures(): Promise<FeatureBundle | null> {
  motionFeatures ??= import("./motionFeatures").then(
    (module) => (arrivedFeatures = module.domAnimation),
    () => (arrivedFeatures = null),
  );
  return motionFeatures;
}

// Motion's animation code for a LazyMotion: undefined until it has arrived,
// null when it could not be fetched. Asks for it after the first commit.
export function useMotionFeatures(): FeatureBundle | null | undefined {
  const [features, setFeatures] = useState(arrivedFeatures);
  useEffect(() => {
    if (features !== undefined) return;
    let gone = false;
    void loadMotionFeatures().then((arrived) => {
      if (!gone) setFeatures(arrived);
    });
    return () => {
      gone = true;
    };
  }, [features]);
  return features;
}
