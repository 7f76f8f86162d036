#!/usr/bin/env bash
# Runs the browser benchmarks against the built page and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/../.."

e2e/build-if-stale.sh
npx vitest run --config e2e/bench/vitest.bench.config.ts "$@"
