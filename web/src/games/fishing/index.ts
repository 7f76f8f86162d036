import { lazyGame } from "../lazyGame";
import type { GameDefinition } from "../types";

export const fishingGame: GameDefinition = {
  kind: "network",
  id: "network.fishing",
  setting: "network",
  title: "Go fishing",
  hint: "Hold to let the line out",
  note: "On a Mac, asks for Location Services the first time. macOS hides Wi-Fi network names without it.",
  Component: lazyGame(() => import("./FishingGame"), "FishingGame"),
};
