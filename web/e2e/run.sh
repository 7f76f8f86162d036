#!/usr/bin/env bash
# Runs the browser tests against the built page, once in each engine: Chromium,
# then WebKitGTK (the shell's engine, through WebKitWebDriver and the test
# browser build/tests/webkit/qp_test_browser, on the current display or on a
# virtual desktop started for the run). QP_BROWSERS="chromium" or "webkit"
# runs one of them. Builds the page first when the build is missing or older
# than any source of the page.
set -euo pipefail
cd "$(dirname "$0")/.."

e2e/build-if-stale.sh
source e2e/engines.sh
qp_each_engine "browser tests" npx vitest run --config e2e/vitest.e2e.config.ts "$@"
