import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { levelContext } from "../../../test/gameContexts";
import { openMicrophone, type MicrophonePlatform } from "./microphone";
import { ShoutRun } from "./shout";
import { holdLevel, loudnessToValue, meterState, rms } from "./shoutMath";

describe("loudnessToValue", () => {
  it.each([
    [0, 0],
    [-0.5, 0],
    [0.001, 0],
    [10 ** (-55 / 20), 0],
    [10 ** (-31.5 / 20), 50],
    [0.1, (35 / 47) * 100],
    [10 ** (-8 / 20), 100],
    [1, 100],
  ])("rms %s gives %s", (level, value) => {
    expect(loudnessToValue(level)).toBeCloseTo(value, 6);
  });

  it("reads the rms of a window of samples", () => {
    const square = Float32Array.from({ length: 1024 }, (_, i) => (i % 2 ? 0.1 : -0.1));
    expect(rms(square)).toBeCloseTo(0.1, 6);
    expect(Math.round(loudnessToValue(rms(square)))).toBe(74);
  });
});

describe("holdLevel", () => {
  it.each([
    [60, 3.9, 0.5, 60],
    [60, 80, 0.5, 80],
    [60, 30, 0.5, 43],
    [60, 50, 0.5, 50],
    [60, 4, 1, 26],
  ])("held %s with input %s over %s s becomes %s", (level, input, dt, result) => {
    expect(holdLevel(level, input, 34, dt)).toBeCloseTo(result, 9);
  });
});

describe("meterState", () => {
  it("lights the bars up to the input and marks the held level's bar", () => {
    const bars = meterState(20, 60);
    expect(bars.map((b) => b.lit).lastIndexOf(true)).toBe(2);
    expect(bars.findIndex((b) => b.peak)).toBe(8);
    expect(bars.filter((b) => b.peak)).toHaveLength(1);
    expect(meterState(0, 2).some((b) => b.peak || b.lit)).toBe(false);
    expect(meterState(100, 100)[14]).toEqual({ lit: true, peak: true });
  });
});

describe("ShoutRun", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  // A microphone whose samples have the rms given for the current frame.
  function room() {
    let level = 0;
    const read = (into: Float32Array) => into.fill(level);
    return { read, set: (v: number) => void (level = v) };
  }

  const frameMs = 1000 / 60;

  function startRun() {
    const recorded = levelContext();
    const mic = room();
    const shown: string[] = [];
    const run = new ShoutRun(recorded.ctx, mic.read, { value: (t) => void shown.push(t), meter: () => {} });
    return { run, mic, shown, ...recorded };
  }

  it("keeps a clap's level through the silence, locks 900 ms after it and commits 160 ms later", () => {
    const { run, mic, ctx, played } = startRun();
    let now = 1000;
    for (let i = 0; i < 30; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.locked).toBe(false);
    mic.set(0.1);
    run.frame((now += frameMs), 1 / 60, null);
    const clapAt = now;
    const clap = run.level;
    expect(clap).toBeCloseTo((35 / 47) * 100, 6);
    mic.set(0);
    while (!run.locked) run.frame((now += frameMs), 1 / 60, null);
    expect(now - clapAt).toBeGreaterThanOrEqual(900 - 1e-6);
    expect(now - clapAt).toBeLessThan(900 + frameMs);
    expect(run.level).toBe(clap);
    expect(played).toEqual([["lock", undefined]]);
    vi.advanceTimersByTime(159);
    expect(ctx.commit).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ctx.commit).toHaveBeenCalledExactlyOnceWith(clap);
  });

  it("lowers the held level by at most 34 a second while the room talks more softly", () => {
    const { run, mic, shown } = startRun();
    let now = 0;
    mic.set(1);
    run.frame((now += frameMs), 1 / 60, null);
    expect(shown.at(-1)).toBe("100");
    mic.set(10 ** (-31.5 / 20));
    for (let i = 0; i < 30; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.level).toBeCloseTo(100 - 17, 6);
    for (let i = 0; i < 60; i++) run.frame((now += frameMs), 1 / 60, null);
    expect(run.level).toBeCloseTo(50, 6);
    expect(run.locked).toBe(false);
  });
});

describe("openMicrophone", () => {
  function fakeStream() {
    const tracks = [{ stop: vi.fn() }, { stop: vi.fn() }];
    return { tracks, stream: { getTracks: () => tracks } as unknown as MediaStream };
  }

  function fakeAudio() {
    const source = { connect: vi.fn(), disconnect: vi.fn() };
    const analyser = { fftSize: 2048, getFloatTimeDomainData: vi.fn() };
    const close = vi.fn(() => Promise.resolve());
    const destination = {};
    class FakeAudioContext {
      destination = destination;
      createMediaStreamSource = () => source;
      createAnalyser = () => analyser;
      close = close;
    }
    return { AudioContext: FakeAudioContext as unknown as typeof AudioContext, source, analyser, close };
  }

  it("is unavailable without a capture interface, and asks nothing", async () => {
    expect(await openMicrophone({ AudioContext: fakeAudio().AudioContext })).toEqual({ phase: "unavailable" });
  });

  it("reports a refused or failed request as refused", async () => {
    const getUserMedia = vi.fn(() => Promise.reject(new DOMException("denied", "NotAllowedError")));
    expect(await openMicrophone({ mediaDevices: { getUserMedia }, AudioContext: fakeAudio().AudioContext })).toEqual({
      phase: "refused",
    });
    expect(getUserMedia).toHaveBeenCalledExactlyOnceWith({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      video: false,
    });
  });

  it("stops the stream when there is no audio context", async () => {
    const { stream, tracks } = fakeStream();
    const platform: MicrophonePlatform = { mediaDevices: { getUserMedia: () => Promise.resolve(stream) } };
    expect(await openMicrophone(platform)).toEqual({ phase: "unavailable" });
    for (const track of tracks) expect(track.stop).toHaveBeenCalledOnce();
  });

  it("listens through a 1024-sample analyser only, and lets everything go on stop", async () => {
    const { stream, tracks } = fakeStream();
    const audio = fakeAudio();
    const result = await openMicrophone({
      mediaDevices: { getUserMedia: () => Promise.resolve(stream) },
      AudioContext: audio.AudioContext,
    });
    if (result.phase !== "listening") throw new Error(`not listening: ${result.phase}`);
    expect(audio.analyser.fftSize).toBe(1024);
    expect(audio.source.connect).toHaveBeenCalledExactlyOnceWith(audio.analyser);
    const into = new Float32Array(1024);
    result.listening.read(into);
    expect(audio.analyser.getFloatTimeDomainData).toHaveBeenCalledWith(into);
    for (const track of tracks) expect(track.stop).not.toHaveBeenCalled();
    result.listening.stop();
    expect(audio.source.disconnect).toHaveBeenCalledOnce();
    for (const track of tracks) expect(track.stop).toHaveBeenCalledOnce();
    expect(audio.close).toHaveBeenCalledOnce();
  });
});
