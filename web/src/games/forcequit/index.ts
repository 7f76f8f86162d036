import { lazyGame } from "../lazyGame";
import type { GameDefinition } from "../types";
import { forceQuitLoadingText, memoryHeadLine } from "./texts";

export const forceQuitGame: GameDefinition = {
  kind: "memory",
  id: "memory.forcequit",
  setting: "memory",
  title: "Force Quit",
  hint: "Knock an app off the tower",
  note: "Really force quits what you knock off, apps and processes alike. Unsaved work goes with it.",
  size: "double",
  loading: { head: memoryHeadLine, text: forceQuitLoadingText },
  Component: lazyGame(() => import("./ForceQuitGame"), "ForceQuitGame"),
};
