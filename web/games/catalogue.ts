// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { calculateGames } from "./calculate";
import { changeGames } from "./change";
import { diceGames } from "./dice";
import { dicePairGames } from "./dicepair";
import { fillGames } from "./fill";
import { plugGame } from "./plug";
import { radiosGames } from "./radios";
import { runawayGame } from "./runaway";
import { scantronGames } from "./scantron";
import type { GameDefinition } from "./types";
import "./kit/kit.css";

export function catalogue(): GameDefinition[] {
  return [
    ...radiosGames,
    ...fillGames,
    ...scantronGames,
    ...dicePairGames,
    ...changeGames,
    ...diceGames,
    ...calculateGames,
    runawayGame,
    plugGame,
  ];
}
