// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { changeGames } from "./change";
import { fillGames } from "./fill";
import { launchGames } from "./launch";
import { mashGames } from "./mash";
import { plugGame } from "./plug";
import { pumpGames } from "./pump";
import { radiosGames } from "./radios";
import { runawayGame } from "./runaway";
import { shoutGames } from "./shout";
import { sidewaysGames } from "./sideways";
import type { GameDefinition } from "./types";
import "./kit/kit.css";

export function catalogue(): GameDefinition[] {
  return [
    ...radiosGames,
    ...fillGames,
    ...changeGames,
    ...mashGames,
    ...launchGames,
    ...pumpGames,
    ...sidewaysGames,
    ...shoutGames,
    runawayGame,
    plugGame,
  ];
}
