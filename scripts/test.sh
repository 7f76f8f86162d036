#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the web half's
# unit tests, the native tests, the browser tests (in Chromium and in WebKitGTK)
# and the end-to-end tests of the real program on a virtual desktop; then the
# native tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# a minute of fuzzing for each parser of outside input.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

echo "== web unit tests"
(cd web && npx vitest run)

source scripts/desktop.sh
qp_desktop_start
trap qp_desktop_stop EXIT

echo "== native tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"

for suite in web/e2e/run.sh tests/e2e/run.sh; do
  if [[ -x "$suite" ]]; then
    echo "== $suite"
    "$suite"
  fi
done

# A sanitizer report fails the run, but the fuzzers still run first.
sanitized=0
echo "== native tests under sanitizers"
scripts/asan.sh || sanitized=1

echo "== fuzzing"
scripts/fuzz.sh 60 || sanitized=1
exit "$sanitized"
