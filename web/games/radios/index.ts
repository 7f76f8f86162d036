import { defineLevelPair } from "../define";
import { RadiosGame } from "./RadiosGame";

export { RadiosGame };

export const radiosGames = defineLevelPair({
  slug: "radios",
  title: "Radio buttons",
  hint: "Choose your desired volume / brightness level",
  Component: RadiosGame,
});
