// The parts a page's start builds (src/page.ts, src/panelPage.ts), built by a
// test from the doubles it chooses, and built afresh for each test of a file
// with render and renderHook that hand them to the views and games rendered.
import { render, renderHook, type RenderHookOptions, type RenderOptions } from "@testing-library/react";
import { createElement, type ReactElement, type ReactNode } from "react";
import { beforeEach } from "vitest";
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

// For render's `wrapper` option: the page's parts and the panel's.
function withParts(page: PageParts, panel: PanelParts) {
  return function Parts({ children }: { children: ReactNode }) {
    return createElement(PageContext, { value: page }, createElement(PanelContext, { value: panel }, children));
  };
}

export interface PartsChoices {
  page?: PageChoices;
  panel?: PanelChoices;
}

// The parts of a page and of its panel, built afresh before each test of the
// file that calls this (with the choices `choose` gives at that moment), and
// render and renderHook that hand the current ones to what they render.
export function partsForEachTest(choose: () => PartsChoices = () => ({})) {
  let built: { page: PageParts; panel: PanelParts } | undefined;
  beforeEach(() => {
    const choices = choose();
    const page = testPage(choices.page);
    built = { page, panel: testPanel(page, choices.panel) };
  });
  const current = () => {
    if (!built) throw new Error("the parts of the page are there only inside a test");
    return built;
  };
  const wrapper = () => withParts(current().page, current().panel);
  return {
    get page() {
      return current().page;
    },
    get panel() {
      return current().panel;
    },
    render: (ui: ReactElement, options: Omit<RenderOptions, "wrapper"> = {}) =>
      render(ui, { ...options, wrapper: wrapper() }),
    renderHook: <Result, Props>(
      hook: (props: Props) => Result,
      options: Omit<RenderHookOptions<Props>, "wrapper"> = {},
    ) => renderHook(hook, { ...options, wrapper: wrapper() }),
  };
}
