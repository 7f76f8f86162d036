// The timeouts a game owns, all cleared when it is left, and the note line
// over the field, written directly rather than rendered.

const noteMs = 1400;

export class PendingTimers {
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  later(fn: () => void, ms: number): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      fn();
    }, ms);
    this.timers.add(timer);
  }

  clear(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
  }
}

// One note at a time: a new text replaces the shown one, and each text
// clears itself `noteMs` later unless replaced meanwhile.
export class NoteLine {
  private element: HTMLElement | null = null;

  constructor(private readonly timers: PendingTimers) {}

  // The line's element, as a ref callback.
  readonly attach = (element: HTMLElement | null): void => {
    this.element = element;
  };

  show(text: string): void {
    const line = this.element;
    if (!line) return;
    line.textContent = text;
    this.timers.later(() => {
      if (line.textContent === text) line.textContent = "";
    }, noteMs);
  }
}
