// Every game definition in registration order. Level pairs list their volume
// game directly before their brightness game.
import { calculateGames } from "./calculate";
import { changeGames } from "./change";
import { diceGames } from "./dice";
import { dicePairGames } from "./dicepair";
import { eclipseGame } from "./eclipse";
import { fillGames } from "./fill";
import { fishingGame } from "./fishing";
import { forceQuitGame } from "./forcequit";
import { handwritingGame } from "./handwriting";
import { launchGames } from "./launch";
import { mashGames } from "./mash";
import { plugGame } from "./plug";
import { pumpGames } from "./pump";
import { radiosGames } from "./radios";
import { runawayGame } from "./runaway";
import { scantronGames } from "./scantron";
import { shoutGames } from "./shout";
import { sidewaysGames } from "./sideways";
import type { GameDefinition } from "./types";

export function catalogue(): GameDefinition[] {
  return [
    ...radiosGames,
    ...fillGames,
    ...scantronGames,
    ...dicePairGames,
    ...changeGames,
    ...mashGames,
    ...diceGames,
    handwritingGame,
    ...launchGames,
    ...pumpGames,
    ...calculateGames,
    ...sidewaysGames,
    ...shoutGames,
    eclipseGame,
    runawayGame,
    plugGame,
    fishingGame,
    forceQuitGame,
  ];
}
