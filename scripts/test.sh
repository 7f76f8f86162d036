#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the web half's
# unit tests, the native tests, the browser tests (in Chromium and in WebKitGTK)
# and the end-to-end tests of the real program on a virtual desktop.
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
