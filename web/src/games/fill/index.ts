import { defineLevelPair } from "../define";
import { lazyGame } from "../lazyGame";

export const fillGames = defineLevelPair({
  slug: "fill",
  title: "Color it in",
  hint: "Color in your desired volume / brightness level",
  Component: lazyGame(() => import("./FillGame"), "FillGame"),
});
