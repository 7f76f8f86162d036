import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  RecordedBufferSource,
  RecordedFilter,
  RecordedGain,
  RecordedOscillator,
  RecordingAudioContext,
  recordingContext,
  type ParamEvent,
} from "../../test/audioDouble";
import { pageSounds, SoundEngine } from "./engine";
import { silentSounds } from "./silent";
import { soundNames, type SoundName } from "./types";

function makeEngine(enabled = true) {
  const { context, create } = recordingContext();
  const engine = new SoundEngine(enabled, create);
  const master = context.ofKind<RecordedGain>("gain")[0];
  return { engine, context, master, baseline: context.nodes.length };
}

// The voices a play built, each as the chain from its source to the master.
function voicesAfter(context: RecordingAudioContext, from: number) {
  const created = context.nodes.slice(from);
  return created
    .filter((n) => n.kind === "bufferSource" || n.kind === "oscillator")
    .map((source) => {
      const first = source.connections[0] as RecordedFilter | RecordedGain;
      const filter = first.kind === "filter" ? (first as RecordedFilter) : undefined;
      const gain = (filter ? filter.connections[0] : first) as RecordedGain;
      return { source, filter, gain };
    });
}

const T = 10;
const close = (a: number, b: number) => Math.abs(a - b) < 1e-9;

function expectEvents(actual: ParamEvent[], expected: ParamEvent[]) {
  expect(actual.length).toBe(expected.length);
  actual.forEach((event, i) => {
    const want = expected[i];
    expect(event.kind).toBe(want.kind);
    expect(close(event.time, want.time)).toBe(true);
    if ("value" in want) expect(close((event as { value: number }).value, want.value)).toBe(true);
  });
}

describe("SoundEngine", () => {
  it("builds a master gain on the output and one second of white noise", () => {
    const on = makeEngine(true);
    expect(on.master.gain.value).toBe(0.5);
    expect(on.master.connections).toEqual([on.context.destination]);
    const [buffer] = on.context.buffers;
    expect(on.context.buffers).toHaveLength(1);
    expect(buffer.numberOfChannels).toBe(1);
    expect(buffer.length).toBe(48000);
    const samples = buffer.getChannelData(0);
    expect(Math.min(...samples)).toBeGreaterThanOrEqual(-1);
    expect(Math.max(...samples)).toBeLessThan(1);
    expect(new Set(samples).size).toBeGreaterThan(1000);
    expect(makeEngine(false).master.gain.value).toBe(0);
  });

  it("plays a noise voice through a band-pass filter and the envelope", () => {
    const { engine, context, master, baseline } = makeEngine();
    engine.play("tick", { rate: 2 });
    const [voice] = voicesAfter(context, baseline);
    const source = voice.source as RecordedBufferSource;
    expect(voicesAfter(context, baseline)).toHaveLength(1);
    expect(source.buffer).toBe(context.buffers[0]);
    expect(source.loop).toBe(true);
    expect(source.playbackRate.value).toBe(1);
    expect(voice.filter?.type).toBe("bandpass");
    expect(voice.filter?.Q.value).toBe(1.4);
    expectEvents(voice.filter!.frequency.events, [
      { kind: "set", value: 5200, time: T },
      { kind: "exp", value: 2800, time: T + 0.022 + 0.02 },
    ]);
    expectEvents(voice.gain.gain.events, [
      { kind: "cancel", time: T },
      { kind: "set", value: 0.0001, time: T },
      { kind: "exp", value: 0.32, time: T + 0.001 },
      { kind: "exp", value: 0.0001, time: T + 0.023 },
      { kind: "exp", value: 0.0001, time: T + 0.035 },
    ]);
    expect(voice.gain.connections).toEqual([master]);
    expect(source.startedAt).toBe(T);
    expect(close(source.stoppedAt!, T + 0.055)).toBe(true);
  });

  it("plays a tone voice with its glide, raising glide targets below 20 Hz", () => {
    const { engine, context, baseline } = makeEngine();
    engine.play("thud", { rate: 0.1, gain: 2 });
    const [tone, noise] = voicesAfter(context, baseline);
    const oscillator = tone.source as RecordedOscillator;
    expect(oscillator.kind).toBe("oscillator");
    expect(oscillator.type).toBe("sine");
    expectEvents(oscillator.frequency.events, [
      { kind: "set", value: 17, time: T },
      { kind: "exp", value: 20, time: T + 0.072 },
    ]);
    expect(tone.gain.gain.events[2]).toMatchObject({ kind: "exp", value: 0.68 });
    expect(close(oscillator.stoppedAt!, T + 0.002 + 0.07 + 0.03 + 0.02)).toBe(true);
    // The noise of thud ignores the rate.
    expectEvents(noise.filter!.frequency.events, [
      { kind: "set", value: 900, time: T },
      { kind: "exp", value: 300, time: T + 0.05 },
    ]);
    expect(noise.gain.gain.events[2]).toMatchObject({ kind: "exp", value: 0.28 });
  });

  // Every one-shot voice: kind (noise voices are band-passed; tones name their
  // oscillator), frequencies (rated: multiplied by the rate option), Q,
  // attack / decay / release, peak, and the start offset.
  type Row = {
    voice: "noise" | OscillatorType;
    from: number;
    to?: number;
    rated?: true;
    q?: number;
    adr: [number, number, number];
    peak: number;
    delay?: number;
  };
  const sounds: Record<SoundName, Row[]> = {
    tick: [{ voice: "noise", from: 2600, to: 1400, rated: true, q: 1.4, adr: [0.001, 0.022, 0.012], peak: 0.32 }],
    detent: [
      { voice: "noise", from: 1800, to: 700, rated: true, q: 2, adr: [0.001, 0.03, 0.02], peak: 0.3 },
      { voice: "triangle", from: 320, to: 180, rated: true, adr: [0.001, 0.05, 0.02], peak: 0.12 },
    ],
    thud: [
      { voice: "sine", from: 170, to: 92, rated: true, adr: [0.002, 0.07, 0.03], peak: 0.34 },
      { voice: "noise", from: 900, to: 300, q: 0.8, adr: [0.001, 0.03, 0.02], peak: 0.14 },
    ],
    roll: [{ voice: "noise", from: 700, to: 420, rated: true, q: 1.2, adr: [0.01, 0.09, 0.04], peak: 0.1 }],
    lock: [
      { voice: "sine", from: 660, adr: [0.004, 0.07, 0.05], peak: 0.2 },
      { voice: "sine", from: 990, adr: [0.004, 0.1, 0.09], peak: 0.17, delay: 0.075 },
    ],
    chime: [
      { voice: "sine", from: 523.25, adr: [0.005, 0.16, 0.14], peak: 0.16 },
      { voice: "sine", from: 783.99, adr: [0.005, 0.2, 0.2], peak: 0.13, delay: 0.09 },
    ],
    pump: [
      { voice: "noise", from: 1100, to: 340, rated: true, q: 0.7, adr: [0.008, 0.16, 0.09], peak: 0.38 },
      { voice: "triangle", from: 130, to: 78, adr: [0.004, 0.1, 0.05], peak: 0.1 },
    ],
    valve: [{ voice: "noise", from: 2400, to: 1500, q: 2.4, adr: [0.02, 0.24, 0.16], peak: 0.16 }],
    snap: [
      { voice: "noise", from: 3400, to: 900, q: 3, adr: [0.0008, 0.028, 0.03], peak: 0.44 },
      { voice: "square", from: 880, to: 240, adr: [0.001, 0.035, 0.02], peak: 0.1 },
    ],
    detach: [{ voice: "noise", from: 480, to: 1600, q: 1.6, adr: [0.03, 0.12, 0.07], peak: 0.22 }],
    pop: [{ voice: "sine", from: 400, to: 120, adr: [0.003, 0.13, 0.07], peak: 0.28 }],
    whoosh: [{ voice: "noise", from: 600, to: 2800, q: 0.9, adr: [0.012, 0.1, 0.06], peak: 0.12 }],
  };

  it("has a row for each of the twelve sounds", () => {
    expect(Object.keys(sounds).sort()).toEqual([...soundNames].sort());
    expect(soundNames).toHaveLength(12);
  });

  it.each(Object.entries(sounds))("%s at rate 2 and gain 0.5 builds every voice as listed", (name, rows) => {
    const { engine, context, master, baseline } = makeEngine();
    engine.play(name as SoundName, { rate: 2, gain: 0.5 });
    const voices = voicesAfter(context, baseline);
    expect(voices).toHaveLength(rows.length);
    voices.forEach((voice, i) => {
      const row = rows[i];
      const [attack, decay, release] = row.adr;
      const at = T + (row.delay ?? 0);
      const end = at + attack + decay + release;
      const r = row.rated ? 2 : 1;
      let frequency;
      if (row.voice === "noise") {
        const source = voice.source as RecordedBufferSource;
        expect(source.kind).toBe("bufferSource");
        expect([source.loop, source.playbackRate.value, source.buffer]).toEqual([true, 1, context.buffers[0]]);
        expect(voice.filter!.type).toBe("bandpass");
        expect(voice.filter!.Q.value).toBe(row.q);
        frequency = voice.filter!.frequency;
        expectEvents(frequency.events, [
          { kind: "set", value: row.from * r, time: at },
          { kind: "exp", value: row.to! * r, time: at + decay + 0.02 },
        ]);
      } else {
        const oscillator = voice.source as RecordedOscillator;
        expect(oscillator.kind).toBe("oscillator");
        expect(voice.filter).toBeUndefined();
        expect(oscillator.type).toBe(row.voice);
        frequency = oscillator.frequency;
        expectEvents(frequency.events, [
          { kind: "set", value: row.from * r, time: at },
          ...(row.to === undefined ? [] : [{ kind: "exp" as const, value: row.to * r, time: at + attack + decay }]),
        ]);
      }
      expectEvents(voice.gain.gain.events, [
        { kind: "cancel", time: at },
        { kind: "set", value: 0.0001, time: at },
        { kind: "exp", value: row.peak * 0.5, time: at + attack },
        { kind: "exp", value: 0.0001, time: at + attack + decay },
        { kind: "exp", value: 0.0001, time: end },
      ]);
      expect(voice.gain.connections).toEqual([master]);
      const source = voice.source as RecordedOscillator;
      expect(source.startedAt).toBeCloseTo(at, 9);
      expect(source.stoppedAt).toBeCloseTo(end + 0.02, 9);
    });
  });

  it("plays every named sound and nothing for other names", () => {
    const { engine, context } = makeEngine();
    for (const name of soundNames) {
      const before = context.nodes.length;
      engine.play(name);
      expect(context.nodes.length).toBeGreaterThan(before);
    }
    const before = context.nodes.length;
    engine.play("bell" as SoundName);
    engine.play("toString" as SoundName);
    expect(context.nodes.length).toBe(before);
  });

  it("keeps every peak at the floor for a gain of 0 or less", () => {
    const { engine, context, baseline } = makeEngine();
    engine.play("snap", { gain: -1 });
    for (const voice of voicesAfter(context, baseline)) {
      expect(voice.gain.gain.events[2]).toMatchObject({ kind: "exp", value: 0.0001 });
    }
  });

  it("creates nothing while off, and asks a suspended context to resume", () => {
    const off = makeEngine(false);
    off.engine.play("tick");
    off.engine.static(1);
    off.engine.rolling(1);
    expect(off.context.nodes.length).toBe(off.baseline);

    const { engine, context } = makeEngine();
    context.state = "suspended";
    engine.play("tick");
    engine.static(0.5);
    engine.rolling(0.5);
    expect(context.resumeCalls).toBe(3);
  });
});

describe("SoundEngine loops", () => {
  function loop(context: RecordingAudioContext, from: number) {
    const source = context.nodes.slice(from).find((n) => n.kind === "bufferSource") as RecordedBufferSource | undefined;
    if (!source) return undefined;
    const filter = source.connections[0] as RecordedFilter;
    const gain = filter.connections[0] as RecordedGain;
    return { source, filter, gain };
  }

  it.each([
    ["static", 0, false],
    ["static", 0.002, false],
    ["static", -1, false],
    ["static", 0.003, true],
    ["rolling", 0, false],
    ["rolling", 0.0035, false],
    ["rolling", 0.0036, true],
  ] as const)("%s at level %s builds a chain: %s", (which, level, audible) => {
    const { engine, context, baseline } = makeEngine();
    engine[which](level);
    expect(context.nodes.length > baseline).toBe(audible);
  });

  it("builds the static chain once and moves only its gain afterwards", () => {
    const { engine, context, master, baseline } = makeEngine();
    engine.static(2);
    const chain = loop(context, baseline)!;
    expect(chain.source.loop).toBe(true);
    expect(chain.source.buffer).toBe(context.buffers[0]);
    expect(chain.source.startedAt).toBe(0);
    expect(chain.filter.type).toBe("bandpass");
    expect(chain.filter.frequency.value).toBe(1800);
    expect(chain.filter.Q.value).toBe(0.6);
    expect(chain.gain.connections).toEqual([master]);
    expect(chain.gain.gain.events).toEqual([{ kind: "target", value: 0.22, time: T, constant: 0.04 }]);
    const built = context.nodes.length;
    context.currentTime = 11;
    engine.static(0.5);
    engine.static(0);
    expect(context.nodes.length).toBe(built);
    expect(chain.gain.gain.events.slice(1)).toEqual([
      { kind: "target", value: 0.11, time: 11, constant: 0.04 },
      { kind: "target", value: 0, time: 11, constant: 0.05 },
    ]);
  });

  it("moves the rolling loop's gain and brightness", () => {
    const { engine, context, baseline } = makeEngine();
    engine.rolling(0.5);
    const chain = loop(context, baseline)!;
    expect(chain.filter.type).toBe("lowpass");
    expect(chain.filter.frequency.value).toBe(700);
    expect(chain.filter.Q.value).toBe(0.9);
    engine.rolling(1, 0.2);
    engine.rolling(-3, 5);
    expect(chain.gain.gain.events).toEqual([
      { kind: "target", value: 0.07, time: T, constant: 0.03 },
      { kind: "target", value: 0.14, time: T, constant: 0.03 },
      { kind: "target", value: 0, time: T, constant: 0.06 },
    ]);
    expect(chain.filter.frequency.events).toEqual([
      { kind: "target", value: 1260, time: T, constant: 0.05 },
      { kind: "target", value: 540, time: T, constant: 0.05 },
    ]);
  });

  it("glides the master and fades the loops when switched off, and back on without the loops", () => {
    const { engine, context, master, baseline } = makeEngine();
    engine.static(1);
    const staticChain = loop(context, baseline)!;
    const afterStatic = context.nodes.length;
    engine.rolling(1);
    const rollingChain = loop(context, afterStatic)!;
    context.currentTime = 12;
    engine.setEnabled(false);
    expect(engine.enabled).toBe(false);
    expect(master.gain.events).toEqual([
      { kind: "cancel", time: 12 },
      { kind: "target", value: 0, time: 12, constant: 0.03 },
    ]);
    expect(staticChain.gain.gain.events.at(-1)).toEqual({ kind: "target", value: 0, time: 12, constant: 0.05 });
    expect(rollingChain.gain.gain.events.at(-1)).toEqual({ kind: "target", value: 0, time: 12, constant: 0.06 });
    const staticCount = staticChain.gain.gain.events.length;
    engine.setEnabled(true);
    expect(master.gain.events.slice(2)).toEqual([
      { kind: "cancel", time: 12 },
      { kind: "target", value: 0.5, time: 12, constant: 0.03 },
    ]);
    expect(staticChain.gain.gain.events).toHaveLength(staticCount);
  });

  it("stops the loops and closes the context on dispose", () => {
    const { engine, context, baseline } = makeEngine();
    engine.static(1);
    const chain = loop(context, baseline)!;
    engine.dispose();
    expect(chain.source.stoppedAt).toBe(0);
    expect(context.closed).toBe(true);
  });
});

describe("pageSounds", () => {
  const w = window as unknown as { AudioContext?: unknown };
  beforeEach(() => {
    RecordingAudioContext.instances = [];
  });
  afterEach(() => {
    delete w.AudioContext;
  });

  it("hands out the silent stub without an audio context constructor", () => {
    delete w.AudioContext;
    const sounds = pageSounds();
    expect(sounds(true)).toBe(silentSounds);
    expect(silentSounds.enabled).toBe(false);
  });

  it("makes one engine per page and switches it to the asked state", () => {
    w.AudioContext = RecordingAudioContext;
    const sounds = pageSounds();
    const first = sounds(true);
    expect(first.enabled).toBe(true);
    const second = sounds(false);
    expect(second).toBe(first);
    expect(second.enabled).toBe(false);
    expect(RecordingAudioContext.instances).toHaveLength(1);
    // Another page's source makes its own engine.
    expect(pageSounds()(true)).not.toBe(first);
    expect(RecordingAudioContext.instances).toHaveLength(2);
  });

  it("falls back to the stub when the context cannot be made and tries again next time", () => {
    let fail = true;
    w.AudioContext = class {
      constructor() {
        if (fail) throw new Error("no audio device");
        return new RecordingAudioContext();
      }
    };
    const sounds = pageSounds();
    expect(sounds(true)).toBe(silentSounds);
    fail = false;
    const engine = sounds(true);
    expect(engine).not.toBe(silentSounds);
    expect(engine.enabled).toBe(true);
  });
});
