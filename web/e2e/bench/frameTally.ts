// Sums a page's script time into frames: every callback the page's script
// gets (listeners, timers, message handlers, observers, animation frames) is
// timed from its start to the end of the microtasks it leaves, and a frame
// holds what ran after the previous frame's animation-frame callbacks up to
// the end of its own.
//
// The class goes into the page as its source text (the frame timing's init
// script), so it refers to nothing outside itself: the clock and the
// microtask queue are handed in.

export interface WholeFrame {
  // The frame's animation-frame timestamp.
  now: number;
  // All script of the frame, ms.
  ms: number;
  // The same by what ran: "frame" (animation frames), "event pointerdown",
  // "timeout", "message" and so on.
  parts: Record<string, number>;
}

export class FrameTally {
  clock: () => number;
  defer: (next: () => void) => void;
  // Microtask rounds waited before a callback's time ends: promise chains up
  // to this deep count with the callback that started them.
  rounds: number;
  // Closed frames, oldest first.
  frames: WholeFrame[];
  // Script since the last frame's animation-frame callbacks.
  pending: Record<string, number>;
  // The frame whose animation-frame callbacks are running.
  open: WholeFrame | null;
  running: boolean;
  // Time spent aside in the callback that is running.
  asideMs: number;

  constructor(clock: () => number, defer: (next: () => void) => void, rounds = 3) {
    this.clock = clock;
    this.defer = defer;
    this.rounds = rounds;
    this.frames = [];
    this.pending = {};
    this.open = null;
    this.running = false;
    this.asideMs = 0;
  }

  // Runs `callback` as the page's script, counted under `label`; an
  // animation-frame callback passes its frame's timestamp. A callback called
  // from inside another (an event dispatched by script) is part of the
  // outer one's time.
  run<T>(label: string, callback: () => T, frameNow?: number): T {
    if (this.running) return callback();
    if (frameNow !== undefined && frameNow !== this.open?.now) this.startFrame(frameNow);
    const into = frameNow !== undefined ? this.open!.parts : this.pending;
    this.running = true;
    this.asideMs = 0;
    const start = this.clock();
    let left = this.rounds;
    const end = () => {
      if (left-- > 0) return this.defer(end);
      into[label] = (into[label] ?? 0) + this.clock() - start - this.asideMs;
      this.running = false;
    };
    try {
      return callback();
    } finally {
      this.defer(end);
    }
  }

  // Runs `work` of the timing itself inside a callback, not counted in it.
  aside(work: () => void): void {
    const start = this.clock();
    work();
    this.asideMs += this.clock() - start;
  }

  // The first animation-frame callback of a frame closes the frame before
  // it and takes what ran since.
  private startFrame(now: number): void {
    if (this.open) this.close(this.open);
    this.open = { now, ms: 0, parts: this.pending };
    this.pending = {};
  }

  private close(frame: WholeFrame): void {
    frame.ms = Object.values(frame.parts).reduce((sum, ms) => sum + ms, 0);
    this.frames.push(frame);
  }
}
