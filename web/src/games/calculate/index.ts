import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const calculateGames = defineLevelGames(["volume"], {
  slug: "calculate",
  title: "Calculate",
  hint: "Calculate volume for your new volume level (you have no other choice)",
  Component: lazyGame(() => import("./CalculateGame"), "CalculateGame"),
});
