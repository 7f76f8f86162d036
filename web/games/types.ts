// The records every game and the dealer share.
import type { GameView } from "./lazyGame";
import type { SettingKey } from "./settingKey";

export type { SettingKey };

export type GameKind = "level" | "toggle" | "network" | "memory";

export interface GameDefinition {
  kind: GameKind;
  id: string;
  setting: SettingKey;
  title: string;
  hint: string;
  hintOff?: string;
  note?: string;
  weight?: number;
  size?: "double";
  // Each game's view receives exactly one property, `ctx`, the context of its kind.
  Component: GameView;
}

export interface LevelGameSpec {
  slug: string;
  title: string;
  hint: string;
  note?: string;
  weight?: number;
  Component: GameView;
}

export interface ActiveGame {
  key: number;
  setting: SettingKey;
  game: GameDefinition;
}

export interface GameResult {
  setting: SettingKey;
  label: string;
}
