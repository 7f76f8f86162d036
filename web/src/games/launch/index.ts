import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const launchGames = defineLevelGames(["volume"], {
  slug: "launch",
  title: "Launch",
  hint: "Catapult to your desired volume level",
  Component: lazyGame(() => import("./LaunchGame"), "LaunchGame"),
});
