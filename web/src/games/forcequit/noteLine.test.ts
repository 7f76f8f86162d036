import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { NoteLine, PendingTimers } from "./noteLine";

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

function line() {
  const timers = new PendingTimers();
  const note = new NoteLine(timers);
  const element = document.createElement("span");
  note.attach(element);
  return { timers, note, text: () => element.textContent };
}

it("shows one note at a time, each clearing itself 1400 ms later unless replaced", () => {
  const { note, text } = line();
  note.show("missed");
  vi.advanceTimersByTime(1000);
  note.show("it came back bigger");
  expect(text()).toBe("it came back bigger");
  // The first note's clearing is due now, but another text is shown.
  vi.advanceTimersByTime(400);
  expect(text()).toBe("it came back bigger");
  vi.advanceTimersByTime(999);
  expect(text()).toBe("it came back bigger");
  vi.advanceTimersByTime(1);
  expect(text()).toBe("");
});

it("clears nothing once its timers are stopped", () => {
  const { timers, note, text } = line();
  const fired = vi.fn();
  timers.later(fired, 100);
  note.show("missed");
  timers.clear();
  expect(vi.getTimerCount()).toBe(0);
  vi.advanceTimersByTime(2000);
  expect(fired).not.toHaveBeenCalled();
  expect(text()).toBe("missed");
});
