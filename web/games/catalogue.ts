// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import type { GameDefinition } from "./types";

export function catalogue(): GameDefinition[] {
  return [];
}
