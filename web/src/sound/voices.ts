// The two voice builders: filtered noise and an oscillator tone. Each voice
// is a short-lived chain ending in the engine's master gain.
import { applyEnvelope, type EnvelopeShape } from "./envelope";

export interface VoiceTarget {
  context: BaseAudioContext;
  master: AudioNode;
  noise: AudioBuffer;
}

export interface NoiseVoice extends EnvelopeShape {
  from: number;
  to?: number;
  q?: number;
  filterType?: BiquadFilterType;
  playbackRate?: number;
}

export interface ToneVoice extends EnvelopeShape {
  frequency: number;
  glideTo?: number;
  type?: OscillatorType;
}

const minGlide = 20;
const stopAfterEnd = 0.02;

export function playNoise(target: VoiceTarget, start: number, voice: NoiseVoice): void {
  const { context, master, noise } = target;
  const { from, to = from, q = 1, filterType = "bandpass", playbackRate = 1, decay = 0.12 } = voice;
  const source = context.createBufferSource();
  source.buffer = noise;
  source.loop = true;
  source.playbackRate.value = playbackRate;
  const filter = context.createBiquadFilter();
  filter.type = filterType;
  filter.frequency.setValueAtTime(from, start);
  filter.frequency.exponentialRampToValueAtTime(Math.max(to, minGlide), start + decay + 0.02);
  filter.Q.value = q;
  const gain = context.createGain();
  const end = applyEnvelope(gain.gain, start, voice);
  source.connect(filter);
  filter.connect(gain);
  gain.connect(master);
  source.start(start);
  source.stop(end + stopAfterEnd);
}

export function playTone(target: VoiceTarget, start: number, voice: ToneVoice): void {
  const { context, master } = target;
  const { frequency, glideTo, type = "sine", attack = 0.004, decay = 0.12 } = voice;
  const oscillator = context.createOscillator();
  oscillator.type = type;
  oscillator.frequency.setValueAtTime(frequency, start);
  if (glideTo !== undefined) {
    oscillator.frequency.exponentialRampToValueAtTime(Math.max(glideTo, minGlide), start + attack + decay);
  }
  const gain = context.createGain();
  const end = applyEnvelope(gain.gain, start, voice);
  oscillator.connect(gain);
  gain.connect(master);
  oscillator.start(start);
  oscillator.stop(end + stopAfterEnd);
}
