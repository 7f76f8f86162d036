// The Games section's list: a switch per mechanism group.
import { useSettings } from "../../ui/pageParts";
import { groupSwitches, groupWeights, lastGameReason, type GameEntry } from "./gameGroups";
import { SettingsSwitch } from "./SettingsSwitch";

export function GameSwitches({ games }: { games: readonly GameEntry[] }) {
  const weights = useSettings((state) => state.gameWeights);
  const setGameWeights = useSettings((state) => state.setGameWeights);
  return (
    <div className="game-weights">
      {groupSwitches(games, weights).map(({ group, on, locked }) => (
        <SettingsSwitch
          key={group.key}
          label={group.title}
          note={group.note}
          checked={on}
          lockedReason={locked ? lastGameReason : undefined}
          onChange={(next) => setGameWeights(groupWeights(group, next))}
        />
      ))}
    </div>
  );
}
