import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const mashGames = defineLevelGames(["volume"], {
  slug: "mash",
  title: "Mash",
  hint: "tap to increase, hold to decrease",
  Component: lazyGame(() => import("./MashGame"), "MashGame"),
});
