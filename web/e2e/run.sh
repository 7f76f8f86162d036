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

status=0
read -r -a engines <<<"${QP_BROWSERS:-chromium webkit}"
for engine in "${engines[@]}"; do
  case "$engine" in
    chromium) ;;
    webkit)
      export QP_TEST_BROWSER="${QP_TEST_BROWSER:-$PWD/../build/tests/webkit/qp_test_browser}"
      if [[ ! -x "$QP_TEST_BROWSER" ]]; then
        echo "no test browser at $QP_TEST_BROWSER: build the native half (scripts/build.sh)" >&2
        exit 1
      fi
      if ! command -v "${QP_WEBKIT_DRIVER:-WebKitWebDriver}" >/dev/null; then
        echo "WebKitWebDriver is missing: run scripts/install-deps.sh" >&2
        exit 1
      fi
      if [[ -z "${DISPLAY:-}" ]]; then
        source ../scripts/desktop.sh
        qp_desktop_start
        trap qp_desktop_stop EXIT
      fi
      ;;
    *)
      echo "unknown browser engine: $engine (chromium or webkit)" >&2
      exit 1
      ;;
  esac
  echo "-- browser tests in $engine"
  started=$SECONDS
  if ! QP_BROWSER="$engine" npx vitest run --config e2e/vitest.e2e.config.ts "$@"; then
    status=1
  fi
  echo "-- browser tests in $engine took $((SECONDS - started)) s"
done
exit "$status"
