// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { changeGames } from "./change";
import { fillGames } from "./fill";
import { fishingGame } from "./fishing";
import { forceQuitGame } from "./forcequit";
import { plugGame } from "./plug";
import { radiosGames } from "./radios";
import { runawayGame } from "./runaway";
import type { GameDefinition } from "./types";

export function catalogue(): GameDefinition[] {
  return [
    ...radiosGames,
    ...fillGames,
    ...changeGames,
    runawayGame,
    plugGame,
    fishingGame,
    forceQuitGame,
  ];
}
