// The page-wide catalogue of games, in registration order.
import type { GameDefinition, SettingKey } from "./types";
import { catalogue } from "./catalogue";

const registry = new Map<string, GameDefinition>();

export function registerGame(definition: GameDefinition): void {
  if (registry.has(definition.id)) {
    throw new Error(`Duplicate game id "${definition.id}". Ids must be unique.`);
  }
  registry.set(definition.id, definition);
}

export function gamesForSetting(setting: SettingKey): GameDefinition[] {
  return allGames().filter((game) => game.setting === setting);
}

export function allGames(): GameDefinition[] {
  return [...registry.values()];
}

let registered = false;

// Registers every game in its fixed order; every call after the first does nothing.
export function registerAll(): void {
  if (registered) return;
  registered = true;
  for (const definition of catalogue()) registerGame(definition);
}
