import { defineLevelPair } from "../define";
import { lazyGame } from "../lazyGame";

export const changeGames = defineLevelPair({
  slug: "change",
  title: "Change it",
  hint: "Change your desired volume / brightness level",
  note: "Commits a random value the moment you press it.",
  Component: lazyGame(() => import("./ChangeGame"), "ChangeGame"),
});
