// What a page of the built web half loads before its view draws, read from
// the build itself: the entry named by index.html (its script, preloads and
// stylesheet), every chunk those import statically, and the page's view chunk
// (with, for the panel, the chunk of its own parts), which the entry imports
// dynamically at start, with what Vite preloads beside it (its static imports
// and their stylesheets) and its own static imports.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const staticImport = /(?:^|[;}\s])(?:import|export)\s*(?:[^"'`();]*?\bfrom\s*)?["']\.\/([^"']+\.js)["']/g;

function read(dist, file) {
  return readFileSync(join(dist, file), "utf8");
}

// The files index.html names, as paths inside the dist folder.
export function entryFiles(dist) {
  const html = read(dist, "index.html");
  const named = (pattern) => [...html.matchAll(pattern)].map((match) => match[1].replace(/^\//, ""));
  return [
    ...named(/<script[^>]+src="([^"]+)"/g),
    ...named(/<link[^>]+rel="modulepreload"[^>]+href="([^"]+)"/g),
    ...named(/<link[^>]+rel="stylesheet"[^>]+href="([^"]+)"/g),
  ];
}

// The chunks a chunk imports statically, as paths inside the dist folder.
function staticImports(dist, file) {
  return [...read(dist, file).matchAll(staticImport)].map((match) => `assets/${match[1]}`);
}

// The files Vite's preload helper fetches with the dynamic import of `chunk`
// made in `file`: the indices of its __vite__mapDeps call into the list the
// helper is defined with. None when the import carries no list.
function preloadedWith(dist, file, chunk) {
  const code = read(dist, file);
  const list = /__vite__mapDeps=\([^)]*m\.f=(\[[^\]]*\])/.exec(code);
  const name = chunk.replace(/^assets\//, "").replace(/[.$]/g, "\\$&");
  const call = new RegExp(
    "import\\(([`\"'])\\./" + name + "\\1\\)(?:(?!import\\()[^;])*?__vite__mapDeps\\(\\[([\\d,]*)\\]\\)",
  ).exec(code);
  if (!list || !call) return [];
  const deps = JSON.parse(list[1]);
  return call[2]
    .split(",")
    .filter((index) => index !== "")
    .map((index) => deps[Number(index)])
    .filter((dep) => typeof dep === "string");
}

// The chunk of a page's view (PanelView, SettingsView, WelcomeView) or of
// another module the entry imports dynamically (panelPage), or none.
export function viewChunk(assets, view) {
  const chunk = assets.find((name) => name.startsWith(`${view}-`) && name.endsWith(".js"));
  return chunk === undefined ? undefined : `assets/${chunk}`;
}

// Every file the page loads before its view draws, in the order found: the
// entry's files and their static imports, then the view chunk and the other
// chunks the entry imports at start for this page (the panel's own parts),
// each with its own.
export function pageStartFiles(dist, assets, view, alsoAtStart = []) {
  const found = [];
  const seen = new Set();
  const queue = [];
  const add = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    found.push(file);
    if (file.endsWith(".js")) queue.push(file);
  };
  const drain = () => {
    while (queue.length > 0) for (const next of staticImports(dist, queue.shift())) add(next);
  };
  const entries = entryFiles(dist);
  entries.forEach(add);
  drain();
  const loaders = found.filter((file) => file.endsWith(".js"));
  for (const name of [view, ...alsoAtStart]) {
    const chunk = viewChunk(assets, name);
    if (chunk === undefined) continue;
    add(chunk);
    for (const loader of loaders) preloadedWith(dist, loader, chunk).forEach(add);
    drain();
  }
  return found;
}
