import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const pumpGames = defineLevelGames(["volume"], {
  slug: "pump",
  title: "Pump",
  hint: "Pump air to reach your desired volume level",
  Component: lazyGame(() => import("./PumpGame"), "PumpGame"),
});
