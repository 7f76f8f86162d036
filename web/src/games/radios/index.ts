import { defineLevelPair } from "../define";
import { lazyGame } from "../lazyGame";

export const radiosGames = defineLevelPair({
  slug: "radios",
  title: "Radio buttons",
  hint: "Choose your desired volume / brightness level",
  Component: lazyGame(() => import("./RadiosGame"), "RadiosGame"),
});
