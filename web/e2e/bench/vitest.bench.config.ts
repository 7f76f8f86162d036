// The browser benchmarks: like the browser tests, one file at a time, waiting
// on conditions as long as they do, with their figures printed to the console.
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: resolve(import.meta.dirname, "../.."),
  test: {
    environment: "node",
    include: ["e2e/bench/**/*.measure.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
    expect: { poll: { timeout: 20_000 } },
    silent: false,
  },
});
