// The chance a game draws from. Every opening makes a source of its own,
// which the deal and then the game's context use, so nothing else on the page
// (an earlier game, the backend, a draw more under load) changes what a game
// draws. With the page address's `seed` parameter, read at every opening as
// `game` is, the source is a generator with that seed: the same seed deals
// and draws the same. Without it, the engine's own randomness.
export type Chance = () => number;

// mulberry32: small, and the same sequence in every engine.
export function seededChance(seed: number): Chance {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The page's randomness, looked up at each draw.
const engineChance: Chance = () => Math.random();

// A fresh source for one opening; `search` is the page address's query.
export function openingChance(search: string = typeof window === "undefined" ? "" : window.location.search): Chance {
  const seed = new URLSearchParams(search).get("seed");
  return seed !== null && /^\d{1,10}$/.test(seed) ? seededChance(Number(seed)) : engineChance;
}
