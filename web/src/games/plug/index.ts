import { lazyGame } from "../lazyGame";
import type { GameDefinition } from "../types";

export const plugGame: GameDefinition = {
  kind: "toggle",
  id: "wifi.plug",
  setting: "wifi",
  title: "Plug it in",
  hint: "Plug in your wifi",
  hintOff: "Unplug your wifi",
  Component: lazyGame(() => import("./PlugGame"), "PlugGame"),
};
