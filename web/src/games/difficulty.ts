// The tuning numbers every game reads from its context.
export const difficultyTable = {
  muteFleeRadius: 80,
  mashGain: 6,
  mashLeakPerSec: 12,
  rollFriction: 1.6,
  diceTumbleMs: 1000,
  paintSettleMs: 800,
  plugFailedInserts: 3,
  plugBreakDistance: 150,
  plugSocketDrift: 16,
  launchPullMax: 120,
  pumpPerStroke: 10,
  pumpLeakPerSec: 10,
  micDecayPerSec: 34,
  scantronLightChance: 0.12,
  eclipseDriftPerSec: 14,
  sliderFlipMs: 1700,
  fishSinkPerSec: 130,
  fishLungeRadius: 30,
  fishShyDriftPerSec: 26,
  fishCuriousMs: 900,
  forceQuitPullMax: 96,
  forceQuitSpeed: 1250,
  forceQuitLeak: 1.15,
  forceQuitSettleMs: 400,
} as const;

export type DifficultyTable = typeof difficultyTable;
