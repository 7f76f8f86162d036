import { defineLevelGames } from "../define";
import { lazyGame } from "../lazyGame";

export const eclipseGame = defineLevelGames(["brightness"], {
  slug: "eclipse",
  title: "Eclipse",
  hint: "Drag the moon over the sun. However much light is left is the brightness.",
  Component: lazyGame(() => import("./EclipseGame"), "EclipseGame"),
})[0];
