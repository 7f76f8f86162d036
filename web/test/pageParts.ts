// The parts a page's start builds (src/page.ts, src/panelPage.ts), built by a
// test from the doubles it chooses, and the wrapper that hands them to the
// views and games rendered in it.
import { createElement, type ReactNode } from "react";
import { DemoBackend } from "../src/bridge/demo";
import { demoHost } from "../src/bridge/demoHost";
import type { TextStorage } from "../src/bridge/textStorage";
import type { Backend, Host } from "../src/bridge/types";
import { PanelContext, type PanelParts } from "../src/games/panelParts";
import { createSessionStore, pageSessionLinks } from "../src/games/session";
import { pageSounds, type SoundSource } from "../src/sound";
import { createProgressStore } from "../src/stores/progress";
import { createSettingsStore } from "../src/stores/settings";
import { createSystemStore } from "../src/stores/system";
import { PageContext, type PageParts } from "../src/ui/pageParts";

// Texts kept in memory, a fresh set for each page.
function memoryTexts(): TextStorage {
  const texts = new Map<string, string>();
  return {
    getItem: async (key) => texts.get(key) ?? null,
    setItem: async (key, text) => void texts.set(key, text),
    removeItem: async (key) => void texts.delete(key),
  };
}

// A host that hands every call to the host `current` gives at that moment,
// for a test that picks its host after the page is built.
export function hostOf(current: () => Host): Host {
  return new Proxy({} as Host, { get: (_, name) => Reflect.get(current(), name) as unknown });
}

export interface PageChoices {
  host?: Host;
  // Default: texts in memory.
  texts?: TextStorage;
}

export function testPage({ host = demoHost, texts = memoryTexts() }: PageChoices = {}): PageParts {
  return { host, settings: createSettingsStore(texts, host), progress: createProgressStore(texts) };
}

export interface PanelChoices {
  backend?: Backend;
  sounds?: SoundSource;
  // Whether the page's start has begun the first refresh.
  startedRefresh?: boolean;
}

export function testPanel(
  page: PageParts,
  { backend = new DemoBackend(), sounds = pageSounds(), startedRefresh = false }: PanelChoices = {},
): PanelParts {
  let started = startedRefresh;
  return {
    system: createSystemStore(backend),
    takeStartRefresh: () => {
      const taken = started;
      started = false;
      return taken;
    },
    session: createSessionStore(pageSessionLinks(page.settings, page.progress)),
    sounds,
  };
}

// For render's `wrapper` option: the page's parts, and the panel's if given.
export function withParts(page: PageParts, panel?: PanelParts) {
  return function Parts({ children }: { children: ReactNode }) {
    const inner = panel ? createElement(PanelContext, { value: panel }, children) : children;
    return createElement(PageContext, { value: page }, inner);
  };
}
