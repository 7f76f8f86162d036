// Synthesised interaction sounds.
export type { Sounds, SoundName, PlayOptions } from "./types";
export { silentSounds } from "./silent";
export { pageSounds, type SoundSource } from "./engine";
