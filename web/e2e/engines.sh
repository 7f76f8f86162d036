# shellcheck shell=bash
# Sourced by the browser test and benchmark runners: `qp_each_engine WHAT CMD...`
# runs CMD (WHAT names it in the log) once per engine named in QP_BROWSERS (default "chromium webkit"),
# with QP_BROWSER set to it: Chromium, then WebKitGTK (the shell's engine,
# through WebKitWebDriver and the test browser build/tests/webkit/qp_test_browser,
# on the current display or on a virtual desktop started for the run).
# Returns non-zero when any run failed.
qp_each_engine() {
  local what=$1 status=0 engine started
  shift
  local -a engines
  read -r -a engines <<<"${QP_BROWSERS:-chromium webkit}"
  for engine in "${engines[@]}"; do
    case "$engine" in
      chromium) ;;
      webkit)
        export QP_TEST_BROWSER="${QP_TEST_BROWSER:-$PWD/../build/tests/webkit/qp_test_browser}"
        if [[ ! -x "$QP_TEST_BROWSER" ]]; then
          echo "no test browser at $QP_TEST_BROWSER: build the native half (scripts/build.sh)" >&2
          return 1
        fi
        if ! command -v "${QP_WEBKIT_DRIVER:-WebKitWebDriver}" >/dev/null; then
          echo "WebKitWebDriver is missing: run scripts/install-deps.sh" >&2
          return 1
        fi
        if [[ -z "${DISPLAY:-}" ]]; then
          source ../scripts/desktop.sh
          qp_desktop_start
          trap qp_desktop_stop EXIT
        fi
        ;;
      *)
        echo "unknown browser engine: $engine (chromium or webkit)" >&2
        return 1
        ;;
    esac
    echo "-- $what in $engine"
    started=$SECONDS
    if ! QP_BROWSER="$engine" "$@"; then
      status=1
    fi
    echo "-- $what in $engine took $((SECONDS - started)) s"
  done
  return "$status"
}
