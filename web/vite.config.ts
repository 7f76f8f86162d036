/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  base: "/",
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
    // Each worker starts its own jsdom; on a loaded machine too many starting at
    // once miss the pool's start limit, so half the processors is the most.
    maxWorkers: "50%",
  },
});
