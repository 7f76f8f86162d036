// Prints, for each page, what it loads before its view draws (see
// startGraph.mjs), chunk by chunk, raw and compressed with Brotli at quality
// 11, and whether the panel page is within its target.
//
//   node scripts/startBundle.mjs [dist folder, default web/dist]
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { basename, join, resolve } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { pageStartFiles } from "./startGraph.mjs";

const dist = resolve(process.argv[2] ?? join(import.meta.dirname, "..", "dist"));
if (!existsSync(join(dist, "index.html"))) {
  console.error(`no built page in ${dist}`);
  process.exit(1);
}

const brotli = (bytes) => brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const kb = (bytes) => (bytes / 1024).toFixed(1);
const panelTarget = 107 * 1024;

const assets = readdirSync(join(dist, "assets"));
console.log("what each page loads before its view draws (Brotli quality 11):");
for (const [page, view, alsoAtStart] of [
  ["panel", "PanelView", ["panelPage"]],
  ["settings", "SettingsView", []],
  ["welcome", "WelcomeView", []],
]) {
  const files = pageStartFiles(dist, assets, view, alsoAtStart).map((file) => {
    const bytes = readFileSync(join(dist, file));
    return { name: basename(file), raw: bytes.length, compressed: brotli(bytes) };
  });
  const raw = files.reduce((sum, file) => sum + file.raw, 0);
  const compressed = files.reduce((sum, file) => sum + file.compressed, 0);
  const verdict =
    page === "panel" ? `; target <= ${kb(panelTarget)} KB: ${compressed <= panelTarget ? "met" : "not met"}` : "";
  console.log(`  ${page} page: ${kb(compressed)} KB (${kb(raw)} KB raw) in ${files.length} files${verdict}`);
  for (const file of files) console.log(`    ${file.name}: ${kb(file.compressed)} KB (${kb(file.raw)} KB raw)`);
}
