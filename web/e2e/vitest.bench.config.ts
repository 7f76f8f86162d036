// The browser benchmarks: like the browser tests, but only *.bench.ts files,
// which print figures instead of checking them.
import { defineConfig } from "vitest/config";
import e2e from "./vitest.e2e.config";

export default defineConfig({ ...e2e, test: { ...e2e.test, include: ["e2e/**/*.bench.ts"] } });
