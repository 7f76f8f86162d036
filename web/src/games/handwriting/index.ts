import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

// The recogniser is not re-exported here: it loads with the game's view only.
export const handwritingGame = defineLevelGames(["volume"], {
  slug: "handwriting",
  title: "Handwriting",
  hint: "write your desired volume level (or write us a message)",
  weight: 0.7,
  Component: lazyGame(() => import("./HandwritingGame"), "HandwritingGame"),
})[0];
