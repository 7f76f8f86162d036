// The web half's dependencies run one way, one folder of src/ per layer:
// page → views → games → ui → stores → sound → bridge → shell, and the
// stylesheet below them all. Inside games/, the kit and the contexts the games
// count with sit below the games themselves. This walks every module of src/,
// reads its import lines (Vite's glob imports too, resolved against the files
// they match) and fails on an edge that points up, on a game index
// that loads its view statically, and on a settings or welcome view that
// reaches game code or the panel. Views reach the shell only through the
// bridge's host: no module of views/, its tests included, imports shell/ or
// asks whether the page runs inside the shell.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const webRoot = resolve(import.meta.dirname, "..");

const layers = ["style", "shell", "bridge", "sound", "stores", "ui", "game kit", "games", "views", "page"] as const;
type Layer = (typeof layers)[number];

// First match wins; paths are relative to web/.
const layerRules: [RegExp, Layer][] = [
  [/^src\/style\//, "style"],
  [/^src\/shell\//, "shell"],
  [/^src\/bridge\//, "bridge"],
  [/^src\/sound\//, "sound"],
  [/^src\/stores\//, "stores"],
  [/^src\/ui\//, "ui"],
  // The contexts with their records, and the kit the games and contexts count with.
  [/^src\/games\/(chance|contexts|gameContexts|difficulty|types)\.tsx?$/, "game kit"],
  [/^src\/games\/kit\//, "game kit"],
  [/^src\/games\//, "games"],
  [/^src\/views\//, "views"],
  [/^src\/[^/]+$/, "page"],
];

export function layerOf(path: string): Layer {
  const rule = layerRules.find(([pattern]) => pattern.test(path));
  if (!rule) throw new Error(`no layer for ${path}`);
  return rule[1];
}

export interface ImportLine {
  // undefined for a dynamic import whose target is computed, which no check can follow.
  specifier: string | undefined;
  dynamic: boolean;
  // For a pattern of import.meta.glob: the call's excluding patterns ("!…").
  glob?: { exclude: string[] };
}

// import.meta.glob(pattern or [patterns], { eager }): its lines, one per
// pattern that selects files; eager globs import statically.
function globImports(
  call: ts.CallExpression,
  literal: (node: ts.Node | undefined) => string | undefined,
): ImportLine[] {
  const [first, options] = call.arguments;
  const patterns = first && ts.isArrayLiteralExpression(first) ? [...first.elements] : [first];
  const texts = patterns.map(literal);
  if (texts.some((text) => text === undefined)) return [{ specifier: undefined, dynamic: true }];
  const eager =
    options !== undefined &&
    ts.isObjectLiteralExpression(options) &&
    options.properties.some(
      (property) =>
        ts.isPropertyAssignment(property) &&
        property.name.getText() === "eager" &&
        property.initializer.kind === ts.SyntaxKind.TrueKeyword,
    );
  const exclude = (texts as string[]).filter((text) => text.startsWith("!")).map((text) => text.slice(1));
  return (texts as string[])
    .filter((text) => !text.startsWith("!"))
    .map((specifier) => ({ specifier, dynamic: !eager, glob: { exclude } }));
}

function isGlobImport(node: ts.CallExpression): boolean {
  const callee = node.expression;
  return (
    ts.isPropertyAccessExpression(callee) &&
    callee.name.text === "glob" &&
    ts.isMetaProperty(callee.expression) &&
    callee.expression.keywordToken === ts.SyntaxKind.ImportKeyword &&
    callee.expression.name.text === "meta"
  );
}

// A glob of Vite's (*, **, ?, {a,b}) as a regular expression over paths.
export function globPattern(glob: string): RegExp {
  let source = "";
  for (let at = 0; at < glob.length; at++) {
    const char = glob[at];
    if (glob.startsWith("**/", at)) {
      source += "(?:.*/)?";
      at += 2;
    } else if (glob.startsWith("**", at)) {
      source += ".*";
      at += 1;
    } else if (char === "*") source += "[^/]*";
    else if (char === "?") source += "[^/]";
    else if (char === "{") source += "(?:";
    else if (char === "}") source += ")";
    else if (char === ",") source += "|";
    else source += char.replace(/[.+^$()|[\]\\]/g, "\\$&");
  }
  return new RegExp(`^${source}$`);
}

// Every import and re-export of a module, static or dynamic, read with
// TypeScript's own parser, so no spelling (comments, template strings, line
// breaks) slips past.
export function importsOf(source: string, path = "module.tsx"): ImportLine[] {
  const file = ts.createSourceFile(path, source, ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
  const found: ImportLine[] = [];
  const literal = (node: ts.Node | undefined) =>
    node && (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) ? node.text : undefined;
  const visit = (node: ts.Node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier) {
      found.push({ specifier: literal(node.moduleSpecifier), dynamic: false });
    } else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference)) {
      found.push({ specifier: literal(node.moduleReference.expression), dynamic: false });
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      found.push({ specifier: literal(node.arguments[0]), dynamic: true });
    } else if (ts.isCallExpression(node) && isGlobImport(node)) {
      found.push(...globImports(node, literal));
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

// The names a module imports as values from Motion ("motion", "motion/…",
// "framer-motion"); type-only imports carry no code.
export function motionValueImports(source: string): string[] {
  const pattern = /^\s*import\s+(type\s+)?\{([^}]*)\}\s*from\s*["'](?:motion(?:\/[^"']*)?|framer-motion)["']/gm;
  return [...source.matchAll(pattern)]
    .filter((match) => match[1] === undefined)
    .flatMap((match) => match[2].split(","))
    .map((name) => name.trim())
    .filter((name) => name !== "" && !name.startsWith("type "))
    .map((name) => name.split(/\s+as\s+/)[0]);
}

// What the panel may use of Motion before its animation code has arrived:
// the light `m` components and the presence and configuration around them.
// `motion` components, the feature bundles and the animation functions carry
// that code (a third of the panel's start); ui/motionFeatures.ts loads it later.
const motionAtFirstDraw = new Set(["AnimatePresence", "LazyMotion", "MotionConfig", "m", "useIsPresent"]);

function isTestOnly(path: string): boolean {
  return /\.test\.tsx?$/.test(path);
}

function modulesUnder(folder: string, withTests = false): string[] {
  const found: string[] = [];
  for (const name of readdirSync(join(webRoot, folder))) {
    const path = `${folder}/${name}`;
    if (statSync(join(webRoot, path)).isDirectory()) found.push(...modulesUnder(path, withTests));
    else if (/\.(tsx?|css)$/.test(name) && (withTests || !isTestOnly(path))) found.push(path);
  }
  return found;
}

function filesUnder(folder: string): string[] {
  return readdirSync(join(webRoot, folder)).flatMap((name) => {
    const path = `${folder}/${name}`;
    return statSync(join(webRoot, path)).isDirectory() ? filesUnder(path) : [path];
  });
}

// The files of src/ a glob import names: relative to the importing module, to
// web/ (Vite's root) when it starts with a slash, anywhere when with "**".
export function resolveGlob(from: string, pattern: string, exclude: string[], files: string[]): string[] {
  const absolute = (glob: string) =>
    glob.startsWith("**")
      ? globPattern(glob)
      : globPattern(
          relative(webRoot, resolve(webRoot, glob.startsWith("/") ? "." : dirname(from), glob.replace(/^\//, ""))),
        );
  if (!pattern.startsWith(".") && !pattern.startsWith("/")) return []; // a package or an alias
  const selects = absolute(pattern);
  const excluded = exclude.map(absolute);
  return files.filter((path) => selects.test(path) && !excluded.some((pattern) => pattern.test(path)));
}

function resolveImport(from: string, specifier: string): string | undefined {
  if (!specifier.startsWith(".")) return undefined; // a package
  const base = relative(webRoot, resolve(webRoot, dirname(from), specifier));
  const candidates = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`];
  const hit = candidates.find((path) => {
    try {
      return statSync(join(webRoot, path)).isFile();
    } catch {
      return false;
    }
  });
  if (!hit) throw new Error(`${from} imports ${specifier}, which is not there`);
  return hit;
}

interface Edge {
  from: string;
  to: string;
  dynamic: boolean;
}

function importGraph(modules: string[] = modulesUnder("src")): Edge[] {
  const edges: Edge[] = [];
  const files = filesUnder("src");
  for (const from of modules) {
    if (from.endsWith(".css")) continue;
    for (const line of importsOf(readFileSync(join(webRoot, from), "utf8"), from)) {
      if (line.specifier === undefined) throw new Error(`${from} imports a computed path, which no check can follow`);
      if (line.glob) {
        const { specifier, dynamic } = line;
        edges.push(...resolveGlob(from, specifier, line.glob.exclude, files).map((to) => ({ from, to, dynamic })));
        continue;
      }
      const to = resolveImport(from, line.specifier);
      if (to) edges.push({ from, to, dynamic: line.dynamic });
    }
  }
  return edges;
}

export function upwardEdges(edges: Edge[]): string[] {
  return edges
    .filter(({ from, to }) => layers.indexOf(layerOf(to)) > layers.indexOf(layerOf(from)))
    .map(({ from, to }) => `${from} (${layerOf(from)}) -> ${to} (${layerOf(to)})`);
}

// The edges from views/ into shell/, static or not.
export function viewShellEdges(edges: Edge[]): string[] {
  return edges
    .filter(({ from, to }) => from.startsWith("src/views/") && to.startsWith("src/shell/"))
    .map(({ from, to }) => `${from} -> ${to}`);
}

// The lines of `source` that name isNativeShell, as "path:line".
export function nativeShellQuestions(path: string, source: string): string[] {
  return source.split("\n").flatMap((line, at) => (/\bisNativeShell\b/.test(line) ? [`${path}:${at + 1}`] : []));
}

function staticClosure(edges: Edge[], start: string): Set<string> {
  const seen = new Set([start]);
  const queue = [start];
  while (queue.length > 0) {
    const at = queue.shift()!;
    for (const edge of edges) {
      if (edge.from === at && !edge.dynamic && !seen.has(edge.to)) {
        seen.add(edge.to);
        queue.push(edge.to);
      }
    }
  }
  return seen;
}

describe("import lines", () => {
  it.each([
    ['import { a } from "./a";', [{ specifier: "./a", dynamic: false }]],
    ['import {\n  a,\n  b,\n} from "../b";', [{ specifier: "../b", dynamic: false }]],
    ['import type { T } from "./t";', [{ specifier: "./t", dynamic: false }]],
    ['export { x } from "./x";', [{ specifier: "./x", dynamic: false }]],
    ['import "./side.css";', [{ specifier: "./side.css", dynamic: false }]],
    ['const m = await import("./lazy");', [{ specifier: "./lazy", dynamic: true }]],
    ["const m = await import(`./lazy`);", [{ specifier: "./lazy", dynamic: true }]],
    ["const m = await import(`./games/${id}`);", [{ specifier: undefined, dynamic: true }]],
    ['import { a /* , b } from "./not" */ } from "./a";', [{ specifier: "./a", dynamic: false }]],
    ['import {\n  a, // the first\n  b,\n} from "../b";', [{ specifier: "../b", dynamic: false }]],
    [
      'import * as all from "./all";\nexport * from "./again";',
      [
        { specifier: "./all", dynamic: false },
        { specifier: "./again", dynamic: false },
      ],
    ],
    ['export const text = "from here";\n// import "./commented";', []],
    [
      'const views = import.meta.glob("../views/*.tsx");',
      [{ specifier: "../views/*.tsx", dynamic: true, glob: { exclude: [] } }],
    ],
    [
      'const all = import.meta.glob(["../views/**/*.tsx", "!**/*.test.tsx"], { eager: true });',
      [{ specifier: "../views/**/*.tsx", dynamic: false, glob: { exclude: ["**/*.test.tsx"] } }],
    ],
    ["const some = import.meta.glob(`../views/${kind}/*.tsx`);", [{ specifier: undefined, dynamic: true }]],
  ])("%j", (source, want) => {
    expect(importsOf(source)).toEqual(want);
  });
});

describe("glob imports", () => {
  const files = [
    "src/views/PanelView.tsx",
    "src/views/PanelView.test.tsx",
    "src/views/panel/Row.tsx",
    "src/views/panel/row.css",
    "src/bridge/host.ts",
  ];
  it.each([
    ["../views/*.tsx", [], ["src/views/PanelView.tsx", "src/views/PanelView.test.tsx"]],
    ["../views/**/*.tsx", ["**/*.test.tsx"], ["src/views/PanelView.tsx", "src/views/panel/Row.tsx"]],
    ["/src/views/*/*.{tsx,css}", [], ["src/views/panel/Row.tsx", "src/views/panel/row.css"]],
    ["./h?st.ts", [], ["src/bridge/host.ts"]],
    ["@views/*.tsx", [], []],
  ])("%s without %j names %j", (pattern, exclude, want) => {
    expect(resolveGlob("src/bridge/native.ts", pattern, exclude, files)).toEqual(want);
  });

  it("counts a glob in bridge/ that reaches the views as an edge upwards", () => {
    const found = importsOf('export const views = import.meta.glob("../views/*.tsx");', "src/bridge/views.ts");
    const edges = found.flatMap(({ specifier, dynamic, glob }) =>
      resolveGlob("src/bridge/views.ts", specifier!, glob!.exclude, files).map((to) => ({
        from: "src/bridge/views.ts",
        to,
        dynamic,
      })),
    );
    expect(upwardEdges(edges)).toEqual([
      "src/bridge/views.ts (bridge) -> src/views/PanelView.tsx (views)",
      "src/bridge/views.ts (bridge) -> src/views/PanelView.test.tsx (views)",
    ]);
  });
});

describe("the rules for views", () => {
  it.each([
    ["a static import", { from: "src/views/panel/PanelView.tsx", to: "src/shell/core.ts", dynamic: false }, true],
    ["a dynamic import", { from: "src/views/outreach/links.ts", to: "src/shell/opener.ts", dynamic: true }, true],
    ["the bridge's host", { from: "src/views/panel/PanelView.tsx", to: "src/bridge/host.ts", dynamic: false }, false],
    ["the bridge itself", { from: "src/bridge/host.ts", to: "src/shell/core.ts", dynamic: false }, false],
  ])("counts %s into the shell: %s", (_label, edge, counted) => {
    expect(viewShellEdges([edge])).toHaveLength(counted ? 1 : 0);
  });

  it("finds each line that names isNativeShell, and only the name", () => {
    const source = 'import { isNativeShell } from "x";\nconst a = 1;\nif (isNativeShell()) go();\nisNativeShellish();';
    expect(nativeShellQuestions("src/views/a.ts", source)).toEqual(["src/views/a.ts:1", "src/views/a.ts:3"]);
  });
});

describe("Motion imports", () => {
  it.each([
    ['import { AnimatePresence, m } from "motion/react";', ["AnimatePresence", "m"]],
    ['import { motion as div } from "framer-motion";', ["motion"]],
    ['import type { Transition } from "motion/react";', []],
    ['import { type FeatureBundle, LazyMotion } from "motion/react";', ["LazyMotion"]],
    ['import { m } from "./motion";', []],
  ])("%j", (source, want) => {
    expect(motionValueImports(source)).toEqual(want);
  });
});

describe("the web half's structure", () => {
  const edges = importGraph();

  it("has no import against the direction of the layers", () => {
    expect(edges.length).toBeGreaterThan(50);
    expect(upwardEdges(edges)).toEqual([]);
  });

  it("loads every game's view only when the game is dealt", () => {
    const eager = edges.filter(
      ({ from, to, dynamic }) =>
        /^src\/games\/(?!kit\/|stage\/)[^/]+\/index\.ts$/.test(from) && to.endsWith(".tsx") && !dynamic,
    );
    expect(eager.map(({ from, to }) => `${from} -> ${to}`)).toEqual([]);
  });

  it("has no view that imports the shell's modules", () => {
    const views = modulesUnder("src/views", true).filter((path) => !path.endsWith(".css"));
    expect(views.length).toBeGreaterThan(20);
    expect(viewShellEdges(importGraph(views))).toEqual([]);
  });

  it("has no view that asks whether it runs inside the shell", () => {
    const asked = modulesUnder("src/views", true).flatMap((path) =>
      nativeShellQuestions(path, readFileSync(join(webRoot, path), "utf8")),
    );
    expect(asked).toEqual([]);
  });

  it.each(["src/views/SettingsView.tsx", "src/views/WelcomeView.tsx"])(
    "%s reaches neither game code nor the panel",
    (view) => {
      const reached = [...staticClosure(edges, view)];
      expect(reached.filter((path) => path.startsWith("src/games/") || path.startsWith("src/views/panel/"))).toEqual(
        [],
      );
    },
  );

  it("draws the panel without Motion's animation code", () => {
    const reached = new Set([
      ...staticClosure(edges, "src/main.tsx"),
      ...staticClosure(edges, "src/views/panel/PanelView.tsx"),
    ]);
    const heavy = [...reached].flatMap((path) =>
      path.endsWith(".css")
        ? []
        : motionValueImports(readFileSync(join(webRoot, path), "utf8"))
            .filter((name) => !motionAtFirstDraw.has(name))
            .map((name) => `${path}: ${name}`),
    );
    expect(reached.size).toBeGreaterThan(20);
    expect(heavy).toEqual([]);
  });
});
