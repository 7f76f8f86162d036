import { defineLevelPair } from "../define";
import { lazyGame } from "../lazyGame";

export const scantronGames = defineLevelPair({
  slug: "scantron",
  title: "Answer sheet",
  hint: "Scantron! fill out answers for levels",
  Component: lazyGame(() => import("./ScantronGame"), "ScantronGame"),
});
