import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  RecordedBufferSource,
  RecordedFilter,
  RecordedGain,
  RecordedOscillator,
  RecordingAudioContext,
  recordingContext,
  type ParamEvent,
} from "../../test/audioDouble";
import { SoundEngine } from "./engine";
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

  // Sound, rate, and per voice: start offset, first frequency, glide end, peak.
  const table: [SoundName, number, [number, number, number | undefined, number][]][] = [
    ["detent", 2, [[0, 3600, 1400, 0.3], [0, 640, 360, 0.12]]],
    ["roll", 1.5, [[0, 1050, 630, 0.1]]],
    ["lock", 2, [[0, 660, undefined, 0.2], [0.075, 990, undefined, 0.17]]],
    ["chime", 3, [[0, 523.25, undefined, 0.16], [0.09, 783.99, undefined, 0.13]]],
    ["pump", 2, [[0, 2200, 680, 0.38], [0, 130, 78, 0.1]]],
    ["valve", 2, [[0, 2400, 1500, 0.16]]],
    ["snap", 2, [[0, 3400, 900, 0.44], [0, 880, 240, 0.1]]],
    ["detach", 2, [[0, 480, 1600, 0.22]]],
    ["pop", 2, [[0, 400, 120, 0.28]]],
    ["whoosh", 2, [[0, 600, 2800, 0.12]]],
  ];

  it.each(table)("%s at rate %s builds its voices", (name, rate, expected) => {
    const { engine, context, baseline } = makeEngine();
    engine.play(name, { rate });
    const voices = voicesAfter(context, baseline);
    expect(voices).toHaveLength(expected.length);
    voices.forEach((voice, i) => {
      const [offset, from, to, peak] = expected[i];
      const frequency = voice.filter
        ? voice.filter.frequency
        : (voice.source as RecordedOscillator).frequency;
      expect(frequency.events[0]).toMatchObject({ kind: "set", value: from, time: T + offset });
      if (to === undefined) expect(frequency.events).toHaveLength(1);
      else expect(close((frequency.events[1] as { value: number }).value, to)).toBe(true);
      expect(close((voice.gain.gain.events[2] as { value: number }).value, peak)).toBe(true);
      expect((voice.source as RecordedOscillator).startedAt).toBe(T + offset);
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
    const source = context.nodes.slice(from).find((n) => n.kind === "bufferSource") as
      | RecordedBufferSource
      | undefined;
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

describe("getSoundEngine", () => {
  const w = window as unknown as { AudioContext?: unknown };
  beforeEach(() => {
    vi.resetModules();
    RecordingAudioContext.instances = [];
  });
  afterEach(() => {
    delete w.AudioContext;
  });

  it("hands out the silent stub without an audio context constructor", async () => {
    delete w.AudioContext;
    const { getSoundEngine, silentSounds } = await import("./index");
    expect(getSoundEngine(true)).toBe(silentSounds);
    expect(silentSounds.enabled).toBe(false);
  });

  it("makes one engine per page and switches it to the asked state", async () => {
    w.AudioContext = RecordingAudioContext;
    const { getSoundEngine } = await import("./index");
    const first = getSoundEngine(true);
    expect(first.enabled).toBe(true);
    const second = getSoundEngine(false);
    expect(second).toBe(first);
    expect(second.enabled).toBe(false);
    expect(RecordingAudioContext.instances).toHaveLength(1);
  });

  it("falls back to the stub when the context cannot be made and tries again next time", async () => {
    let fail = true;
    w.AudioContext = class {
      constructor() {
        if (fail) throw new Error("no audio device");
        return new RecordingAudioContext();
      }
    };
    const { getSoundEngine, silentSounds } = await import("./index");
    expect(getSoundEngine(true)).toBe(silentSounds);
    fail = false;
    const engine = getSoundEngine(true);
    expect(engine).not.toBe(silentSounds);
    expect(engine.enabled).toBe(true);
  });
});
