// Which view a page shows, and the loading of that view's own chunk: each
// page loads only its view, so the welcome and settings pages never parse
// the panel, the games or Motion.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export type ViewName = "panel" | "settings" | "welcome";

// Exact and case-sensitive; the first occurrence of the parameter counts.
export function viewFromQuery(search: string): ViewName {
  const value = new URLSearchParams(search).get("window");
  if (value === "settings") return "settings";
  if (value === "welcome") return "welcome";
  return "panel";
}

const loaders: Record<ViewName, () => Promise<ComponentType>> = {
  panel: () => import("./views/panel/PanelView").then((module) => module.PanelView),
  settings: () => import("./views/SettingsView").then((module) => module.SettingsView),
  welcome: () => import("./views/WelcomeView").then((module) => module.WelcomeView),
};

const loading = new Map<ViewName, Promise<ComponentType>>();

// Starts loading the view's chunk (once per page) and resolves to its view.
export function loadView(name: ViewName): Promise<ComponentType> {
  let view = loading.get(name);
  if (!view) loading.set(name, (view = loaders[name]()));
  return view;
}

const lazyViews = new Map<ViewName, LazyExoticComponent<ComponentType>>();

export function lazyView(name: ViewName): LazyExoticComponent<ComponentType> {
  let view = lazyViews.get(name);
  if (!view) lazyViews.set(name, (view = lazy(async () => ({ default: await loadView(name) }))));
  return view;
}
