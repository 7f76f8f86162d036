// Builders for the level games that exist once per level setting.
import type { GameDefinition, LevelGameSpec, SettingKey } from "./types";

export function defineLevelGames(settings: SettingKey[], level: LevelGameSpec): GameDefinition[] {
  return settings.map((setting) => {
    const definition: GameDefinition = {
      kind: "level",
      id: `${setting}.${level.slug}`,
      setting,
      title: level.title,
      hint: level.hint,
      Component: level.Component,
    };
    if (level.note !== undefined) definition.note = level.note;
    if (level.weight !== undefined) definition.weight = level.weight;
    return definition;
  });
}

export function defineLevelPair(level: LevelGameSpec): GameDefinition[] {
  return defineLevelGames(["volume", "brightness"], level);
}
