import { defineLevelPair } from "../define";
import { FillGame } from "./FillGame";

export { FillGame };
export { coverageToValue, outlinePaths, outlineNouns } from "./fillMath";

export const fillGames = defineLevelPair({
  slug: "fill",
  title: "Color it in",
  hint: "Color in your desired volume / brightness level",
  Component: FillGame,
});
