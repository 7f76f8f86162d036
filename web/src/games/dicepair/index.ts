import { defineLevelPair } from "../define";
import { lazyGame } from "../lazyGame";

export const dicePairGames = defineLevelPair({
  slug: "dicepair",
  title: "Two dice",
  hint: "Roll your luck, range is only 11 to 66",
  note: "Can only ever produce 11 to 66, with gaps.",
  Component: lazyGame(() => import("./DicePairGame"), "DicePairGame"),
});
