// The sounds of a game while interaction sounds are off: nothing at all.
import type { Sounds } from "./types";

export const silentSounds: Sounds = Object.freeze({
  play() {},
  static() {},
  rolling() {},
  setEnabled() {},
  enabled: false,
  dispose() {},
});
