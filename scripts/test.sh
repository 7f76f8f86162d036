#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the web half's
# unit tests, the native tests, the browser tests (in Chromium and in WebKitGTK)
# and the end-to-end tests of the real program on a virtual desktop; then the
# native tests again under AddressSanitizer and UndefinedBehaviorSanitizer, one
# short run of the whole program built with them, and a minute of fuzzing for
# each parser of outside input. Each stage prints a "-- stage NAME: N s" line.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
started=$SECONDS
qp_stage installs scripts/install-deps.sh
qp_stage "format and lint" scripts/lint.sh
scripts/build.sh

source scripts/desktop.sh
trap qp_desktop_stop EXIT

web_unit_tests() { (cd web && npx vitest run); }
qp_stage "web unit tests" web_unit_tests

qp_desktop_start
qp_stage "native tests" ctest --test-dir build --output-on-failure -j "$qp_jobs"

# The browser and whole-program tests mostly wait on pages and programs, so the
# sanitizer and fuzzing builds compile beside them, at a lower priority; their
# stages below then find them built (a failed build fails there, in full).
# Chromium's browser tests run headless, off the desktop, so they run beside
# the tests that use it (WebKitGTK's browser tests, then the whole program's);
# their log is printed once they end. Both run in sessions of their own, ended
# with the run if it stops early.
setsid nice -n 10 bash -c 'scripts/asan.sh --build-only && scripts/fuzz.sh --build-only' \
  >build/sanitizer-builds.log 2>&1 &
builds=$!
web/e2e/build-if-stale.sh
setsid env QP_BROWSERS=chromium bash -c 'source scripts/stage.sh; qp_stage "browser tests in Chromium" web/e2e/run.sh' \
  >build/chromium-tests.log 2>&1 &
chromium_tests=$!
trap 'kill -- -"$builds" -"$chromium_tests" 2>/dev/null || true; qp_desktop_stop' EXIT
QP_BROWSERS=webkit qp_stage "browser tests in WebKitGTK" web/e2e/run.sh
qp_stage "whole-program tests" tests/e2e/run.sh
chromium_status=0
qp_stage "browser tests in Chromium beside the others (rest)" wait "$chromium_tests" || chromium_status=$?
cat build/chromium-tests.log
((chromium_status == 0))
qp_stage "sanitizer builds beside the tests (rest)" wait "$builds" || true
grep -- '^-- stage' build/sanitizer-builds.log || true

# A sanitizer report fails the run, but the fuzzers still run first.
sanitized=0
qp_stage "native tests under sanitizers" scripts/asan.sh || sanitized=1
qp_stage "whole program under sanitizers" scripts/asan.sh --program || sanitized=1
qp_stage fuzzing scripts/fuzz.sh 60 || sanitized=1
echo "-- whole test command: $((SECONDS - started)) s"
exit "$sanitized"
