// Dealing: which of a setting's games opens next. Games are drawn by weight
// from those not yet dealt in the current cycle, never the one just played
// while another is eligible.
import type { GameDefinition } from "./types";

export type GameWeights = Record<string, unknown>;

export function gameWeight(game: GameDefinition, weights: GameWeights = {}): number {
  const own = weights[game.id];
  const chosen = own === undefined || own === null ? (game.weight ?? 1) : own;
  return typeof chosen === "number" && Number.isFinite(chosen) && chosen > 0 ? chosen : 0;
}

export interface PickOptions {
  dealt?: readonly string[];
  previous?: string;
  weights?: GameWeights;
  random?: () => number;
}

export function pickGame(
  games: readonly GameDefinition[],
  { dealt = [], previous, weights = {}, random = Math.random }: PickOptions = {},
): GameDefinition | undefined {
  const eligible = games.filter((game) => gameWeight(game, weights) > 0);
  if (eligible.length === 0) return undefined;
  if (eligible.length === 1) return eligible[0];
  const fresh = eligible.filter((game) => !dealt.includes(game.id));
  let candidates = fresh.length > 0 ? fresh : eligible;
  const withoutPrevious = candidates.filter((game) => game.id !== previous);
  if (withoutPrevious.length > 0) candidates = withoutPrevious;
  const total = candidates.reduce((sum, game) => sum + gameWeight(game, weights), 0);
  let remainder = random() * total;
  for (const game of candidates) {
    remainder -= gameWeight(game, weights);
    if (remainder <= 0) return game;
  }
  return candidates[candidates.length - 1];
}

export function nextDealt(
  games: readonly GameDefinition[],
  picked: string,
  dealt: readonly string[] = [],
  weights: GameWeights = {},
): string[] {
  const eligible = new Set(games.filter((game) => gameWeight(game, weights) > 0).map((game) => game.id));
  const next = [...new Set([...dealt, picked])].filter((id) => eligible.has(id));
  return next.length >= eligible.size ? [] : next;
}

// The game forced by the page address's `game` parameter, or null.
export function forcedGameId(): string | null {
  if (typeof window === "undefined") return null;
  const id = new URLSearchParams(window.location.search).get("game");
  return id ? id : null;
}
