// The page's one sound engine: a master gain, one shared noise buffer, the
// one-shot voices and the two continuous loops.
import { soundVoices } from "./catalogue";
import { silentSounds } from "./silent";
import type { PlayOptions, SoundName, Sounds } from "./types";
import { playNoise, playTone, type VoiceTarget } from "./voices";

const masterOn = 0.5;
const silentThreshold = 0.0005;

interface StaticLoop {
  source: AudioBufferSourceNode;
  gain: GainNode;
}

interface RollingLoop extends StaticLoop {
  filter: BiquadFilterNode;
}

function clampLevel(level: number): number {
  if (!(level > 0)) return 0;
  return level > 1 ? 1 : level;
}

export class SoundEngine implements Sounds {
  private readonly context: AudioContext;
  private readonly master: GainNode;
  private readonly noise: AudioBuffer;
  private on: boolean;
  private staticLoop: StaticLoop | undefined;
  private rollingLoop: RollingLoop | undefined;

  constructor(enabled: boolean, createContext: () => AudioContext = defaultContext) {
    this.context = createContext();
    this.master = this.context.createGain();
    this.master.gain.value = enabled ? masterOn : 0;
    this.master.connect(this.context.destination);
    this.noise = makeNoiseBuffer(this.context);
    this.on = enabled;
  }

  get enabled(): boolean {
    return this.on;
  }

  setEnabled(enabled: boolean): void {
    this.on = enabled;
    const now = this.context.currentTime;
    this.master.gain.cancelScheduledValues(now);
    this.master.gain.setTargetAtTime(enabled ? masterOn : 0, now, 0.03);
    if (!enabled) {
      this.static(0);
      this.rolling(0);
    }
  }

  play(name: SoundName, options: PlayOptions = {}): void {
    if (!this.on) return;
    const voices = Object.hasOwn(soundVoices, name) ? soundVoices[name] : undefined;
    if (!voices) return;
    const { gain = 1, rate = 1 } = options;
    const start = this.startTime();
    const target: VoiceTarget = { context: this.context, master: this.master, noise: this.noise };
    for (const voice of voices) {
      const r = voice.rated ? rate : 1;
      const at = start + (voice.delay ?? 0);
      const shape = {
        attack: voice.attack,
        decay: voice.decay,
        release: voice.release,
        peak: voice.peak * gain,
      };
      if (voice.voice === "noise") {
        playNoise(target, at, { ...shape, from: voice.from * r, to: voice.to * r, q: voice.q });
      } else {
        playTone(target, at, {
          ...shape,
          type: voice.type,
          frequency: voice.frequency * r,
          glideTo: voice.glideTo === undefined ? undefined : voice.glideTo * r,
        });
      }
    }
  }

  static(level: number): void {
    const start = this.startTime();
    const target = this.on ? clampLevel(level) * 0.22 : 0;
    if (target <= silentThreshold) {
      this.staticLoop?.gain.gain.setTargetAtTime(0, start, 0.05);
      return;
    }
    if (!this.staticLoop) {
      const filter = this.filter("bandpass", 1800, 0.6);
      this.staticLoop = this.loopChain(filter);
    }
    this.staticLoop.gain.gain.setTargetAtTime(target, start, 0.04);
  }

  rolling(level: number, speed = 1): void {
    const start = this.startTime();
    const target = this.on ? clampLevel(level) * 0.14 : 0;
    if (target <= silentThreshold) {
      this.rollingLoop?.gain.gain.setTargetAtTime(0, start, 0.06);
      return;
    }
    if (!this.rollingLoop) {
      const filter = this.filter("lowpass", 700, 0.9);
      this.rollingLoop = { ...this.loopChain(filter), filter };
    }
    this.rollingLoop.gain.gain.setTargetAtTime(target, start, 0.03);
    this.rollingLoop.filter.frequency.setTargetAtTime(360 + 900 * speed, start, 0.05);
  }

  dispose(): void {
    this.staticLoop?.source.stop();
    this.rollingLoop?.source.stop();
    this.context.close().catch(() => {});
  }

  private startTime(): number {
    if (this.context.state === "suspended") {
      this.context.resume().catch(() => {});
    }
    return this.context.currentTime;
  }

  private filter(type: BiquadFilterType, frequency: number, q: number): BiquadFilterNode {
    const filter = this.context.createBiquadFilter();
    filter.type = type;
    filter.frequency.value = frequency;
    filter.Q.value = q;
    return filter;
  }

  // Looping noise -> filter -> a gain starting at 0 -> master; starts at once.
  private loopChain(filter: BiquadFilterNode): StaticLoop {
    const source = this.context.createBufferSource();
    source.buffer = this.noise;
    source.loop = true;
    const gain = this.context.createGain();
    gain.gain.value = 0;
    source.connect(filter);
    filter.connect(gain);
    gain.connect(this.master);
    source.start();
    return { source, gain };
  }
}

function makeNoiseBuffer(context: BaseAudioContext): AudioBuffer {
  const length = Math.floor(context.sampleRate * 1);
  const buffer = context.createBuffer(1, length, context.sampleRate);
  const samples = buffer.getChannelData(0);
  for (let i = 0; i < length; i++) samples[i] = Math.random() * 2 - 1;
  return buffer;
}

type AudioContextConstructor = new () => AudioContext;

function audioContextConstructor(): AudioContextConstructor | undefined {
  if (typeof window === "undefined") return undefined;
  const w = window as unknown as {
    AudioContext?: AudioContextConstructor;
    webkitAudioContext?: AudioContextConstructor;
  };
  return w.AudioContext ?? w.webkitAudioContext;
}

function defaultContext(): AudioContext {
  const Constructor = audioContextConstructor();
  if (!Constructor) throw new Error("no audio context in this page");
  return new Constructor();
}

// Hands out a page's one engine, switched to `enabled`.
export type SoundSource = (enabled: boolean) => Sounds;

// A page's sound source: one engine, made at its first use; the silent stub
// while the page has no audio or the audio context cannot be made (tried
// again at the next use).
export function pageSounds(): SoundSource {
  let shared: SoundEngine | undefined;
  return (enabled) => {
    const Constructor = audioContextConstructor();
    if (!Constructor) return silentSounds;
    if (!shared) {
      try {
        shared = new SoundEngine(enabled, () => new Constructor());
      } catch {
        return silentSounds;
      }
    }
    if (shared.enabled !== enabled) shared.setEnabled(enabled);
    return shared;
  };
}
