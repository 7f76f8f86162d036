// A recording stand-in for the browser's audio interface: every node, every
// connection and every scheduled parameter change is kept for inspection.

export type ParamEvent =
  | { kind: "set"; value: number; time: number }
  | { kind: "exp"; value: number; time: number }
  | { kind: "target"; value: number; time: number; constant: number }
  | { kind: "cancel"; time: number };

class RecordedParam {
  value: number;
  readonly events: ParamEvent[] = [];
  constructor(value: number) {
    this.value = value;
  }
  setValueAtTime(value: number, time: number) {
    this.events.push({ kind: "set", value, time });
    return this;
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    if (!(value > 0)) throw new RangeError("exponential ramps need a positive value");
    this.events.push({ kind: "exp", value, time });
    return this;
  }
  setTargetAtTime(value: number, time: number, constant: number) {
    this.events.push({ kind: "target", value, time, constant });
    return this;
  }
  cancelScheduledValues(time: number) {
    this.events.push({ kind: "cancel", time });
    return this;
  }
}

export class RecordedNode {
  readonly connections: unknown[] = [];
  constructor(
    readonly kind: string,
    readonly context: RecordingAudioContext,
  ) {
    context.nodes.push(this);
  }
  connect(target: unknown) {
    this.connections.push(target);
    return target;
  }
  disconnect() {}
}

export class RecordedGain extends RecordedNode {
  readonly gain = new RecordedParam(1);
  constructor(context: RecordingAudioContext) {
    super("gain", context);
  }
}

export class RecordedFilter extends RecordedNode {
  type = "lowpass";
  readonly frequency = new RecordedParam(350);
  readonly Q = new RecordedParam(1);
  constructor(context: RecordingAudioContext) {
    super("filter", context);
  }
}

class RecordedScheduled extends RecordedNode {
  startedAt: number | undefined;
  stoppedAt: number | undefined;
  start(when = 0) {
    this.startedAt = when;
  }
  stop(when = 0) {
    this.stoppedAt = when;
  }
}

export class RecordedBufferSource extends RecordedScheduled {
  buffer: RecordedBuffer | null = null;
  loop = false;
  readonly playbackRate = new RecordedParam(1);
  constructor(context: RecordingAudioContext) {
    super("bufferSource", context);
  }
}

export class RecordedOscillator extends RecordedScheduled {
  type = "sine";
  readonly frequency = new RecordedParam(440);
  constructor(context: RecordingAudioContext) {
    super("oscillator", context);
  }
}

export class RecordedBuffer {
  private readonly data: Float32Array[];
  constructor(
    readonly numberOfChannels: number,
    readonly length: number,
    readonly sampleRate: number,
  ) {
    this.data = Array.from({ length: numberOfChannels }, () => new Float32Array(length));
  }
  getChannelData(channel: number) {
    return this.data[channel];
  }
}

export class RecordingAudioContext {
  static instances: RecordingAudioContext[] = [];
  readonly nodes: RecordedNode[] = [];
  readonly buffers: RecordedBuffer[] = [];
  readonly destination = { kind: "destination" };
  sampleRate = 48000;
  currentTime = 10;
  state: "running" | "suspended" | "closed" = "running";
  resumeCalls = 0;
  closed = false;

  constructor() {
    RecordingAudioContext.instances.push(this);
  }
  createGain() {
    return new RecordedGain(this);
  }
  createBiquadFilter() {
    return new RecordedFilter(this);
  }
  createBufferSource() {
    return new RecordedBufferSource(this);
  }
  createOscillator() {
    return new RecordedOscillator(this);
  }
  createBuffer(channels: number, length: number, sampleRate: number) {
    const buffer = new RecordedBuffer(channels, length, sampleRate);
    this.buffers.push(buffer);
    return buffer;
  }
  resume() {
    this.resumeCalls++;
    return Promise.resolve();
  }
  close() {
    this.closed = true;
    this.state = "closed";
    return Promise.resolve();
  }
  ofKind<T extends RecordedNode>(kind: string): T[] {
    return this.nodes.filter((n) => n.kind === kind) as T[];
  }
}

// The double as the engine's constructor argument expects it.
export function recordingContext(): { context: RecordingAudioContext; create: () => AudioContext } {
  const context = new RecordingAudioContext();
  return { context, create: () => context as unknown as AudioContext };
}
