// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { changeGames } from "./change";
import { fillGames } from "./fill";
import { radiosGames } from "./radios";
import type { GameDefinition } from "./types";

export function catalogue(): GameDefinition[] {
  return [...radiosGames, ...fillGames, ...changeGames];
}
