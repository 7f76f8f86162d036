// Builders for the level games that exist once per level setting.
import type { GameDefinition, LevelGameSpec, SettingKey } from "./types";

export function defineLevelGames(settings: SettingKey[], spec: LevelGameSpec): GameDefinition[] {
  return settings.map((setting) => {
    const definition: GameDefinition = {
      kind: "level",
      id: `${setting}.${spec.slug}`,
      setting,
      title: spec.title,
      hint: spec.hint,
      Component: spec.Component,
    };
    if (spec.note !== undefined) definition.note = spec.note;
    if (spec.weight !== undefined) definition.weight = spec.weight;
    return definition;
  });
}

export function defineLevelPair(spec: LevelGameSpec): GameDefinition[] {
  return defineLevelGames(["volume", "brightness"], spec);
}
