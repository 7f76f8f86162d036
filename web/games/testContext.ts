// Contexts for tests of the game views, recording what the game does.
import { vi } from "vitest";
import type { Sounds } from "../src/sound";
import type { LevelContext, NetworkContext } from "./contexts";
import { difficultyTable } from "./difficulty";
import type { SettingKey } from "./types";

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

export function levelContext(
  overrides: Partial<LevelContext> & { setting?: SettingKey } = {},
) {
  const recorded = recordingSounds();
  const ctx: LevelContext = {
    difficulty: difficultyTable,
    reducedMotion: false,
    sounds: recorded.sounds,
    bounds: { width: 380, height: 268 },
    setting: "volume",
    cancel: vi.fn(),
    initial: 50,
    preview: vi.fn(),
    commit: vi.fn(),
    ...overrides,
  };
  return { ctx, ...recorded };
}

// A network context whose scan and join the test answers.
export function networkContext(overrides: Partial<NetworkContext> = {}) {
  const recorded = recordingSounds();
  const ctx: NetworkContext = {
    difficulty: difficultyTable,
    reducedMotion: false,
    sounds: recorded.sounds,
    bounds: { width: 380, height: 268 },
    setting: "network",
    cancel: vi.fn(),
    current: null,
    wifiOn: true,
    scan: vi.fn(async () => []),
    join: vi.fn(async () => {}),
    commit: vi.fn(),
    ...overrides,
  };
  return { ctx, ...recorded };
}
