import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const shoutGames = defineLevelGames(["volume"], {
  slug: "shout",
  title: "Shout",
  hint: "Shout your desired volume level, we will mimic",
  note: "Asks for microphone access. Off until you turn it on.",
  weight: 0,
  Component: lazyGame(() => import("./ShoutGame"), "ShoutGame"),
});
