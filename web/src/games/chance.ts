// The chance a game draws from. Every opening has sources of its own: the
// deal draws from one, and each mount of the game's view from another made
// afresh, so nothing else on the page (an earlier game, the deal, a render
// thrown away and done again under load) changes what a game draws. With the
// page address's `seed` parameter, read at every opening as `game` is, each
// source is a generator with that seed: the same seed deals and draws the
// same. Without it, the engine's own randomness.
export type Chance = () => number;

// Makes a source of one opening's chance; with a seed, each starts the same.
export type ChanceSource = () => Chance;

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

// The sources of one opening; `search` is the page address's query.
export function openingChances(
  search: string = typeof window === "undefined" ? "" : window.location.search,
): ChanceSource {
  const seed = new URLSearchParams(search).get("seed");
  if (seed === null || !/^\d{1,10}$/.test(seed)) return () => engineChance;
  return () => seededChance(Number(seed));
}
