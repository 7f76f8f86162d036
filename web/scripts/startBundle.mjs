// Prints what each page loads before its view (the entry script, the
// modules it preloads and the stylesheet, all named by index.html) and what
// each view adds, raw and compressed with Brotli at quality 11.
//
//   node scripts/startBundle.mjs [dist folder, default web/dist]
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = resolve(process.argv[2] ?? join(import.meta.dirname, "..", "dist"));
if (!existsSync(join(dist, "index.html"))) {
  console.error(`no built page in ${dist}`);
  process.exit(1);
}

const brotli = (bytes) =>
  brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const kb = (bytes) => (bytes / 1024).toFixed(1);

function sizes(files) {
  let raw = 0;
  let compressed = 0;
  for (const file of files) {
    const bytes = readFileSync(join(dist, file));
    raw += bytes.length;
    compressed += brotli(bytes);
  }
  return { raw, compressed };
}

const html = readFileSync(join(dist, "index.html"), "utf8");
const named = (pattern) => [...html.matchAll(pattern)].map((match) => match[1].replace(/^\//, ""));
const start = [
  ...named(/<script[^>]+src="([^"]+)"/g),
  ...named(/<link[^>]+rel="modulepreload"[^>]+href="([^"]+)"/g),
  ...named(/<link[^>]+rel="stylesheet"[^>]+href="([^"]+)"/g),
];

// A chunk and the chunks it imports statically, minus those already loaded.
function withStaticImports(file, loaded) {
  const found = new Set();
  const queue = [file];
  while (queue.length > 0) {
    const at = queue.shift();
    if (found.has(at) || loaded.has(at)) continue;
    found.add(at);
    const code = readFileSync(join(dist, at), "utf8");
    for (const match of code.matchAll(/(?:^|[;}\s])(?:import|export)\s*(?:[^"'();]*?\bfrom\s*)?["']\.\/([^"']+\.js)["']/g)) {
      queue.push(`assets/${match[1]}`);
    }
  }
  return [...found];
}

const assets = readdirSync(join(dist, "assets"));
const startSet = new Set(start);
const startSize = sizes(start);
const target = 107 * 1024;

console.log("page start bundle (Brotli quality 11):");
console.log(
  `  start chunks, the same for the three pages (${start.map((f) => basename(f)).join(", ")}):` +
    ` ${kb(startSize.compressed)} KB (${kb(startSize.raw)} KB raw); panel target <= 107 KB:` +
    ` ${startSize.compressed <= target ? "met" : "MISSED"}`,
);
for (const view of ["PanelView", "SettingsView", "WelcomeView"]) {
  const chunk = assets.find((name) => name.startsWith(`${view}-`) && name.endsWith(".js"));
  if (!chunk) {
    console.log(`  ${view}: no chunk of its own`);
    continue;
  }
  const files = [
    ...withStaticImports(`assets/${chunk}`, startSet),
    ...assets.filter((name) => name.startsWith(`${view}-`) && name.endsWith(".css")).map((name) => `assets/${name}`),
  ];
  const size = sizes(files);
  console.log(`  ${view} then adds ${files.length} files: ${kb(size.compressed)} KB (${kb(size.raw)} KB raw)`);
}
