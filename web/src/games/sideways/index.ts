import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const sidewaysGames = defineLevelGames(["volume"], {
  slug: "sideways",
  title: "Sideways",
  hint: "drag right or left to make it go up or down",
  Component: lazyGame(() => import("./SidewaysGame"), "SidewaysGame"),
});
