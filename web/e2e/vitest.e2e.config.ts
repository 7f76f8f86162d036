// The browser tests: node environment, one file at a time (each starts its
// own browser). They wait on conditions, so the limits only end a test that
// hangs: a loaded machine runs a page several times slower, and a game played
// to its commit (flashes shown for their full time, several rounds) then
// takes a minute; a condition polled for may take seconds to come about.
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

export default defineConfig({
  root: resolve(import.meta.dirname, ".."),
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 20_000 } },
  },
});
