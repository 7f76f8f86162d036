// The records every game and the dealer share.
import type { ComponentType } from "react";
import type { SettingKey } from "../bridge/types";
import type { ChanceSource } from "./chance";

export type { SettingKey };

// A game's view, as the stage renders it.
// Each game's view takes its own kind of context, so the common type takes any.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type GameView = ComponentType<{ ctx: any }>;

type GameKind = "level" | "toggle" | "network" | "memory";

// What the stage shows while the game's view is still loading: the game's
// head line, made from its context, and its loading text.
interface GameLoadingState {
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- as for GameView
  head: (ctx: any) => string;
  text: string;
}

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
  loading?: GameLoadingState;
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
  // This opening's own chance: each mount of the game's view draws from a
  // source made afresh.
  chances: ChanceSource;
}

export interface GameResult {
  setting: SettingKey;
  label: string;
}
