// A game's view loads only when the game is dealt: each definition names a
// loader of its component module, and React's lazy turns it into the
// component the stage renders inside its Suspense boundary.
import { lazy } from "react";
import type { GameView } from "./types";

export function lazyGame<M extends Record<string, unknown>>(load: () => Promise<M>, name: keyof M & string): GameView {
  return lazy(async () => ({ default: (await load())[name] as GameView }));
}
