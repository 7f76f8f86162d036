import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { pageStartFiles } from "./startGraph.mjs";

// A small build in Vite's shape: the entry imports a shared chunk and loads
// the view chunks dynamically through the preload helper; the panel's view
// imports a chunk the helper does not list and loads a game only later; the
// entry also loads the panel's own parts, which import a chunk of their own.
const dist = mkdtempSync(join(tmpdir(), "start-graph-"));
const files = {
  "index.html":
    '<script type="module" crossorigin src="/assets/index-a.js"></script>\n' +
    '<link rel="stylesheet" crossorigin href="/assets/index-a.css">',
  "assets/index-a.js":
    'import{s}from"./shared-b.js";const __vite__mapDeps=(i,m=__vite__mapDeps,d=(m.f||(m.f=["assets/PanelView-c.js","assets/rows-d.js","assets/PanelView-e.css","assets/SettingsView-f.js"])))=>i.map(i=>d[i]);' +
    "import(`./event-h.js`);" +
    "const parts=()=>import(`./panelPage-j.js`);" +
    "const v={panel:()=>p(()=>import(`./PanelView-c.js`).then(e=>e.PanelView),__vite__mapDeps([0,1,2]))," +
    "settings:()=>p(()=>import(`./SettingsView-f.js`).then(e=>e.SettingsView),__vite__mapDeps([3]))};",
  "assets/index-a.css": ".a{}",
  "assets/shared-b.js": "export const s=1;",
  "assets/PanelView-c.js":
    'import{r}from"./rows-d.js";import"./deep-g.js";const g=()=>import(`./Game-i.js`);export{r as PanelView};',
  "assets/rows-d.js": "export const r=2;",
  "assets/PanelView-e.css": ".b{}",
  "assets/deep-g.js": "export const d=3;",
  "assets/SettingsView-f.js": 'import{s}from"./shared-b.js";export const SettingsView=s;',
  "assets/event-h.js": "export const e=4;",
  "assets/Game-i.js": "export const g=5;",
  "assets/panelPage-j.js": 'import{k}from"./system-k.js";export const buildPanel=k;',
  "assets/system-k.js": "export const k=6;",
};
mkdirSync(join(dist, "assets"));
for (const [name, text] of Object.entries(files)) writeFileSync(join(dist, name), text);
const assets = Object.keys(files)
  .filter((name) => name.startsWith("assets/"))
  .map((name) => name.slice("assets/".length));

afterAll(() => rmSync(dist, { recursive: true, force: true }));

describe("pageStartFiles", () => {
  it.each([
    [
      "PanelView",
      ["panelPage"],
      [
        "index-a.js",
        "index-a.css",
        "shared-b.js",
        "PanelView-c.js",
        "rows-d.js",
        "PanelView-e.css",
        "deep-g.js",
        "panelPage-j.js",
        "system-k.js",
      ],
    ],
    ["SettingsView", [], ["index-a.js", "index-a.css", "shared-b.js", "SettingsView-f.js"]],
    ["WelcomeView", [], ["index-a.js", "index-a.css", "shared-b.js"]],
  ])(
    "counts for %s the entry, its static imports and the chunks it loads at start with their own",
    (view, also, want) => {
      const found = pageStartFiles(dist, assets, view, also).map((file) => file.replace(/^assets\//, ""));
      expect([...found].sort()).toEqual([...want].sort());
    },
  );
});
