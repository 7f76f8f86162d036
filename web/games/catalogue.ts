// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { changeGames } from "./change";
import { eclipseGame } from "./eclipse";
import { fillGames } from "./fill";
import { fishingGame } from "./fishing";
import { forceQuitGame } from "./forcequit";
import { handwritingGame } from "./handwriting";
import { plugGame } from "./plug";
import { radiosGames } from "./radios";
import { runawayGame } from "./runaway";
import type { GameDefinition } from "./types";

export function catalogue(): GameDefinition[] {
  return [
    ...radiosGames,
    ...fillGames,
    ...changeGames,
    handwritingGame,
    eclipseGame,
    runawayGame,
    plugGame,
    fishingGame,
    forceQuitGame,
  ];
}
