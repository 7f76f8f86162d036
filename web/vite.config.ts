/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";
import { availableParallelism, loadavg } from "node:os";

// The program's one version number is the project's, in the top CMakeLists.txt:
// the native build passes it as VITE_QP_VERSION; the dev server and the tests
// read it from there themselves.
function projectVersion(): string {
  if (process.env.VITE_QP_VERSION) return process.env.VITE_QP_VERSION;
  const cmake = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
  const version = /^project\(\S+\s+VERSION\s+(\S+)/m.exec(cmake)?.[1];
  if (!version) throw new Error("no project version in CMakeLists.txt");
  return version;
}

// Vitest gives a starting worker a fixed minute to load jsdom and answer, and
// each test file starts a worker of its own. Linux (autogroup) shares processors
// between sessions, not processes, so on a busy machine this run gets little and
// every worker starting at once a part of that. Start only as many as there are
// idle processors: at least one, at most half of them.
function unitTestWorkers(): number {
  const processors = availableParallelism();
  const idle = Math.floor(processors - loadavg()[0]);
  return Math.max(1, Math.min(Math.floor(processors / 2), idle));
}

export default defineConfig({
  plugins: [react()],
  base: "/",
  define: { "import.meta.env.VITE_QP_VERSION": JSON.stringify(projectVersion()) },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.mjs", "e2e/bench/**/*.test.ts"],
    setupFiles: ["./test/setup.ts"],
    // The unit tests run on fake clocks and wait on conditions, so their length
    // is computing alone: a file's first render and the frames a game test
    // plays through. A loaded machine stretches that several times over, past
    // the default 5 s; the limit is there to end a hung test, not to time one.
    testTimeout: 30_000,
    hookTimeout: 30_000,
    // A worker thread per file keeps files apart as a process would, and starts
    // without a new Node.
    pool: "threads",
    maxWorkers: unitTestWorkers(),
  },
});
