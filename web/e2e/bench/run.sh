#!/usr/bin/env bash
# Runs the browser benchmarks against the built page and prints their figures,
# in each engine QP_BROWSERS names (default "chromium"; the Go fishing one
# also runs with QP_BROWSERS="chromium webkit", the others read Chromium's
# own counters).
set -euo pipefail
cd "$(dirname "$0")/../.."

e2e/build-if-stale.sh
source e2e/engines.sh
# Pages served cross-origin isolated: Chromium's clock then steps by 5 µs.
export QP_ISOLATED_PAGES=1
QP_BROWSERS="${QP_BROWSERS:-chromium}" qp_each_engine "browser benchmarks" \
  npx vitest run --config e2e/bench/vitest.bench.config.ts "$@"
