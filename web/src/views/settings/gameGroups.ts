// The games of the settings window's list: one group per mechanism (the part
// of the id after its first "."), in registration order, and the rules that
// keep every setting with at least one game.

// The part of a game definition the list needs (no component).
export interface GameEntry {
  id: string;
  setting: string;
  title: string;
  hint: string;
  note?: string;
  weight?: number;
}

export interface GameGroup {
  key: string;
  title: string;
  note: string;
  ids: string[];
}

export const lastGameReason = "Each setting keeps at least one game.";

function groupKey(id: string): string {
  const dot = id.indexOf(".");
  return dot < 0 ? id : id.slice(dot + 1);
}

export function gameGroups(games: readonly GameEntry[]): GameGroup[] {
  const groups = new Map<string, GameGroup>();
  for (const game of games) {
    const key = groupKey(game.id);
    const group = groups.get(key);
    if (group) group.ids.push(game.id);
    else groups.set(key, { key, title: game.title, note: game.note ?? game.hint, ids: [game.id] });
  }
  return [...groups.values()];
}

function gameWeight(game: GameEntry, weights: Record<string, number>): number {
  return weights[game.id] ?? game.weight ?? 1;
}

export interface GroupSwitch {
  group: GameGroup;
  on: boolean;
  locked: boolean;
}

export function groupSwitches(games: readonly GameEntry[], weights: Record<string, number>): GroupSwitch[] {
  const byId = new Map(games.map((game) => [game.id, game]));
  const enabled = (id: string) => gameWeight(byId.get(id)!, weights) > 0;
  const enabledPerSetting = new Map<string, number>();
  for (const game of games) {
    if (enabled(game.id)) enabledPerSetting.set(game.setting, (enabledPerSetting.get(game.setting) ?? 0) + 1);
  }
  return gameGroups(games).map((group) => {
    const on = group.ids.some(enabled);
    const locked = on && group.ids.some((id) => enabled(id) && enabledPerSetting.get(byId.get(id)!.setting) === 1);
    return { group, on, locked };
  });
}

// The one change a group's switch makes: every game of the group at 1 or 0.
export function groupWeights(group: GameGroup, on: boolean): Record<string, number> {
  return Object.fromEntries(group.ids.map((id) => [id, on ? 1 : 0]));
}
