// Contexts for tests of the game views, recording what the game does.
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import type { Sounds } from "../src/sound";
import type { GameContext, LevelContext, MemoryContext, NetworkContext, ToggleContext } from "../src/games/contexts";
import { difficultyTable } from "../src/games/difficulty";
import type { SettingKey } from "../src/games/types";

export function recordingSounds() {
  const played: [string, unknown][] = [];
  const levels: number[] = [];
  const sounds: Sounds = {
    play: (name, options) => void played.push([name, options]),
    static: (level) => void levels.push(level),
    rolling: () => {},
    setEnabled: () => {},
    enabled: true,
    dispose: () => {},
  };
  return { sounds, played, levels };
}

// The fields every context has, with the stage size of the panel.
function commonFields(sounds: Sounds, setting: SettingKey): GameContext {
  return {
    difficulty: difficultyTable,
    reducedMotion: false,
    sounds,
    bounds: { width: 380, height: 268 },
    setting,
    cancel: vi.fn(),
    // Looked up at each draw, so a test may stub Math.random after making the context.
    random: () => Math.random(),
  };
}

export function levelContext(overrides: Partial<LevelContext> & { setting?: SettingKey } = {}) {
  const recorded = recordingSounds();
  const ctx: LevelContext = {
    ...commonFields(recorded.sounds, "volume"),
    initial: 50,
    preview: vi.fn(),
    commit: vi.fn(),
    ...overrides,
  };
  return { ctx, ...recorded };
}

// A toggle context for tests of the game views; `initial` is the opposite of
// `target` unless given.
export function toggleContext(overrides: Partial<ToggleContext> = {}) {
  const recorded = recordingSounds();
  const target = overrides.target ?? true;
  const ctx: ToggleContext = {
    ...commonFields(recorded.sounds, "mute"),
    initial: !target,
    target,
    commit: vi.fn(),
    ...overrides,
  };
  return { ctx, ...recorded };
}

// A network context whose scan and join the test answers.
export function networkContext(overrides: Partial<NetworkContext> = {}) {
  const recorded = recordingSounds();
  const ctx: NetworkContext = {
    ...commonFields(recorded.sounds, "network"),
    current: null,
    wifiOn: true,
    scan: vi.fn(async () => []),
    join: vi.fn(async () => {}),
    commit: vi.fn(),
    ...overrides,
  };
  return { ctx, ...recorded };
}

// A memory context on the double stage; listApps and forceQuit answer
// nothing until the test says so, unless given.
export function memoryContext(overrides: Partial<MemoryContext> = {}) {
  const recorded = recordingSounds();
  const ctx: MemoryContext = {
    ...commonFields(recorded.sounds, "memory"),
    bounds: { width: 760, height: 536 },
    used: 14.1 * 2 ** 30,
    total: 16 * 2 ** 30,
    listApps: vi.fn(() => new Promise<never>(() => {})),
    forceQuit: vi.fn(() => new Promise<never>(() => {})),
    commit: vi.fn(),
    // A page of its own unless given.
    towerLayouts: { lastFirst: null },
    ...overrides,
  };
  return { ctx, ...recorded };
}

// Fake timers, frames and clock for every test of the file that calls it.
export function withFakeGameClock() {
  beforeEach(() =>
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
    }),
  );
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
}

// Frames fired by hand every 16 ms: `until(t)` runs every frame up to time t,
// moving the fake timers along when they are installed.
export function manualFrames(onFrame: (now: number) => void, start = 0) {
  let now = start;
  return {
    until: (t: number) => {
      while (now + 16 <= t) {
        now += 16;
        if (vi.isFakeTimers()) vi.advanceTimersByTime(16);
        onFrame(now);
      }
    },
    now: () => now,
  };
}
