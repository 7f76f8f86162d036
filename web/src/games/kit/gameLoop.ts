// The wiring every game with a frame loop shares. On mounting, and again for
// a new context, the game's `begin` makes its run from the element the hook's
// ref is on; the hook then focuses the game, follows the pointer and starts
// the frame loop. On removal it stops the loop first, so no frame runs on a
// half-dismantled game, then the pointer, then disposes of the run.
//
//   const game = useGameLoop(ctx, (root: HTMLDivElement) => {
//     const run = new SomeRun(ctx, ...);
//     return {
//       run,
//       pointer: { start: (point) => run.press(point), ... },
//       frame: ({ now, dt }) => run.frame(now, dt),
//     };
//   });
//   return <div ref={game.element}>...</div>;  // game.run.current for buttons
import { useEffect, useRef, type DependencyList, type RefObject } from "react";
import { startFrameLoop, type FrameInfo } from "./frameLoop";
import { followPointer, type PointerGesture } from "./pointer";

export interface GameLoop<R> {
  // Kept in the hook's `run` ref while the game is up; its dispose(), when it
  // has one, is the clean-up's last step.
  run?: R;
  frame: (frame: FrameInfo) => void;
  // A gesture followed on the hook's element (in `space` coordinates when
  // given), or a follower of the game's own that returns its stop.
  pointer?: PointerGesture | (() => () => void);
  space?: { width: number; height: number };
  // Focused at the start: the hook's element unless given; null for nothing.
  focus?: HTMLElement | null;
  // What else the game lets go of, after the run.
  dispose?: () => void;
}

export interface GameLoopRefs<E, R> {
  element: RefObject<E | null>;
  run: RefObject<R | undefined>;
}

export function useGameLoop<E extends HTMLElement = HTMLDivElement, R = undefined>(
  // The game's context: a new one ends the run and begins another.
  ctx: unknown,
  // Returns nothing when a part it needs is not on the page.
  begin: (element: E) => GameLoop<R> | undefined,
  deps: DependencyList = [],
): GameLoopRefs<E, R> {
  const element = useRef<E>(null);
  const run = useRef<R | undefined>(undefined);
  useEffect(() => {
    const target = element.current;
    if (!target) return;
    const loop = begin(target);
    if (!loop) return;
    run.current = loop.run;
    (loop.focus === undefined ? target : loop.focus)?.focus({ preventScroll: true });
    const stopPointer = follow(target, loop);
    const stopLoop = startFrameLoop(loop.frame);
    return () => {
      stopLoop();
      stopPointer();
      disposeOf(loop.run);
      loop.dispose?.();
      run.current = undefined;
    };
    // `begin` is made anew each render; the game restarts only for these.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names the restart keys
  }, [ctx, ...deps]);
  return { element, run };
}

function follow<R>(target: HTMLElement, { pointer, space }: GameLoop<R>): () => void {
  if (!pointer) return () => {};
  if (typeof pointer === "function") return pointer();
  return followPointer(target, pointer, space);
}

// Runs are plain classes; only some hold something to let go of.
function disposeOf(run: unknown): void {
  if (typeof run === "object" && run !== null && "dispose" in run && typeof run.dispose === "function") {
    (run as { dispose: () => void }).dispose();
  }
}
