// The twelve one-shot sounds. `rated` voices multiply their frequencies by
// the play's rate option; every peak is multiplied by its gain option.
import type { SoundName } from "./types";

interface VoiceTiming {
  attack: number;
  decay: number;
  release: number;
  peak: number;
  // Seconds after the play's start time.
  delay?: number;
  rated?: boolean;
}

export type SoundVoice =
  | (VoiceTiming & { voice: "noise"; from: number; to: number; q: number })
  | (VoiceTiming & { voice: "tone"; type: OscillatorType; frequency: number; glideTo?: number });

export const soundVoices: Record<SoundName, SoundVoice[]> = {
  tick: [
    {
      voice: "noise",
      from: 2600,
      to: 1400,
      q: 1.4,
      attack: 0.001,
      decay: 0.022,
      release: 0.012,
      peak: 0.32,
      rated: true,
    },
  ],
  detent: [
    { voice: "noise", from: 1800, to: 700, q: 2, attack: 0.001, decay: 0.03, release: 0.02, peak: 0.3, rated: true },
    {
      voice: "tone",
      type: "triangle",
      frequency: 320,
      glideTo: 180,
      attack: 0.001,
      decay: 0.05,
      release: 0.02,
      peak: 0.12,
      rated: true,
    },
  ],
  thud: [
    {
      voice: "tone",
      type: "sine",
      frequency: 170,
      glideTo: 92,
      attack: 0.002,
      decay: 0.07,
      release: 0.03,
      peak: 0.34,
      rated: true,
    },
    { voice: "noise", from: 900, to: 300, q: 0.8, attack: 0.001, decay: 0.03, release: 0.02, peak: 0.14 },
  ],
  roll: [
    { voice: "noise", from: 700, to: 420, q: 1.2, attack: 0.01, decay: 0.09, release: 0.04, peak: 0.1, rated: true },
  ],
  lock: [
    { voice: "tone", type: "sine", frequency: 660, attack: 0.004, decay: 0.07, release: 0.05, peak: 0.2 },
    { voice: "tone", type: "sine", frequency: 990, attack: 0.004, decay: 0.1, release: 0.09, peak: 0.17, delay: 0.075 },
  ],
  chime: [
    { voice: "tone", type: "sine", frequency: 523.25, attack: 0.005, decay: 0.16, release: 0.14, peak: 0.16 },
    {
      voice: "tone",
      type: "sine",
      frequency: 783.99,
      attack: 0.005,
      decay: 0.2,
      release: 0.2,
      peak: 0.13,
      delay: 0.09,
    },
  ],
  pump: [
    { voice: "noise", from: 1100, to: 340, q: 0.7, attack: 0.008, decay: 0.16, release: 0.09, peak: 0.38, rated: true },
    {
      voice: "tone",
      type: "triangle",
      frequency: 130,
      glideTo: 78,
      attack: 0.004,
      decay: 0.1,
      release: 0.05,
      peak: 0.1,
    },
  ],
  valve: [{ voice: "noise", from: 2400, to: 1500, q: 2.4, attack: 0.02, decay: 0.24, release: 0.16, peak: 0.16 }],
  snap: [
    { voice: "noise", from: 3400, to: 900, q: 3, attack: 0.0008, decay: 0.028, release: 0.03, peak: 0.44 },
    {
      voice: "tone",
      type: "square",
      frequency: 880,
      glideTo: 240,
      attack: 0.001,
      decay: 0.035,
      release: 0.02,
      peak: 0.1,
    },
  ],
  detach: [{ voice: "noise", from: 480, to: 1600, q: 1.6, attack: 0.03, decay: 0.12, release: 0.07, peak: 0.22 }],
  pop: [
    {
      voice: "tone",
      type: "sine",
      frequency: 400,
      glideTo: 120,
      attack: 0.003,
      decay: 0.13,
      release: 0.07,
      peak: 0.28,
    },
  ],
  whoosh: [{ voice: "noise", from: 600, to: 2800, q: 0.9, attack: 0.012, decay: 0.1, release: 0.06, peak: 0.12 }],
};
