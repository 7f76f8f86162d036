// The sound interface every game plays through.

export const soundNames = [
  "tick",
  "detent",
  "thud",
  "roll",
  "lock",
  "chime",
  "pump",
  "valve",
  "snap",
  "detach",
  "pop",
  "whoosh",
] as const;

export type SoundName = (typeof soundNames)[number];

export interface PlayOptions {
  gain?: number;
  rate?: number;
}

export interface Sounds {
  play(name: SoundName, options?: PlayOptions): void;
  // Loudness of the static loop, clamped to 0..1.
  static(level: number): void;
  // Loudness of the rolling loop (clamped to 0..1) and its brightness.
  rolling(level: number, speed?: number): void;
  setEnabled(enabled: boolean): void;
  readonly enabled: boolean;
  dispose(): void;
}
