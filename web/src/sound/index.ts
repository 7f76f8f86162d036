// Synthesised interaction sounds.
export type { Sounds, SoundName, PlayOptions } from "./types";
export { soundNames } from "./types";
export { silentSounds } from "./silent";
export { SoundEngine, getSoundEngine } from "./engine";
export { applyEnvelope, envelopeFloor, type EnvelopeShape } from "./envelope";
export { playNoise, playTone } from "./voices";
