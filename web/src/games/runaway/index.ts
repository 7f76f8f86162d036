import { lazyGame } from "../lazyGame";
import type { GameDefinition } from "../types";

export const runawayGame: GameDefinition = {
  kind: "toggle",
  id: "mute.runaway",
  setting: "mute",
  title: "Catch it",
  hint: "Catch the button to mute / unmute",
  note: "Unwinnable on purpose. Use the media keys if you actually need mute.",
  Component: lazyGame(() => import("./RunawayGame"), "RunawayGame"),
};
