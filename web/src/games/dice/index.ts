import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const diceGames = defineLevelGames(["volume"], {
  slug: "dice",
  title: "Dice",
  hint: "roll for your desired volume level",
  weight: 0.8,
  Component: lazyGame(() => import("./DiceGame"), "DiceGame"),
});
