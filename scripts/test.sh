#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the format and
# lint gates, the web half's unit tests, the native tests, the browser tests (in
# Chromium and in WebKitGTK) and the end-to-end tests of the real program on a
# virtual desktop; the native tests and the whole program under the sanitizers
# (scripts/sanitizers.sh), and fuzzing (scripts/fuzz.sh). Each stage
# prints a "-- stage NAME: N s" line; the run fails if any stage failed, after
# running every one it could.
#
# Stages that need nothing from each other run side by side, each in a session
# of its own: the browser and whole-program tests mostly wait on pages and
# programs, and Linux shares a busy machine's processors between sessions, so
# a stage in a session of its own gets its own share rather than a part of
# one. Each side line writes build/logs/NAME.log, printed when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
started=$SECONDS
qp_stage installs scripts/install-deps.sh

mkdir -p build/logs
failed=() side_names=() side_pids=()
# side NAME COMMAND...: starts COMMAND as a stage in a session of its own.
side() {
  local name=$1
  shift
  setsid bash -c 'source scripts/stage.sh; qp_stage "$@"' side "$name" "$@" >"build/logs/$name.log" 2>&1 &
  side_names+=("$name")
  side_pids+=($!)
}
# finish_side I: waits for the I-th side stage once, prints its log and notes
# a failure.
side_done=()
finish_side() {
  local i=$1 status=0
  [[ -n ${side_done[$i]:-} ]] && return 0
  side_done[i]=1
  wait "${side_pids[$i]}" || status=$?
  echo "== log of ${side_names[$i]} (build/logs/${side_names[$i]}.log)"
  cat "build/logs/${side_names[$i]}.log"
  ((status == 0)) || failed+=("${side_names[$i]}")
}
end_sides() {
  local pid
  for pid in "${side_pids[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
}
source scripts/desktop.sh
trap 'end_sides; qp_desktop_stop' EXIT

side "format and lint" scripts/lint.sh
side "web unit tests" bash -c 'cd web && npx vitest run'
# The sanitizer and fuzzing builds embed the pages: once they are built, those
# builds compile beside the rest of this one.
scripts/build.sh --pages
# The sanitizer line's tests wait for the ordinary native tests to end (the
# file below): each native test run runs as many tests at once as there are
# processors, and two at once would crowd each other's tests.
native_tests_ended=build/logs/native-tests-ended
rm -f "$native_tests_ended"
side sanitizers env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  QP_SANITIZER_TESTS_AFTER="$native_tests_ended" scripts/sanitizers.sh
side fuzzing scripts/fuzz.sh 60
scripts/build.sh
web/e2e/build-if-stale.sh
# Chromium's browser tests run headless; WebKitGTK's, like the sanitizer line,
# start a desktop of their own, so none of them shares a screen or the keyboard
# focus with the native and whole-program tests here.
side "browser tests in Chromium" env QP_BROWSERS=chromium web/e2e/run.sh
side "browser tests in WebKitGTK" env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS QP_BROWSERS=webkit web/e2e/run.sh

qp_desktop_start
qp_stage "native tests" ctest --test-dir build --output-on-failure -j "$qp_jobs" || failed+=("native tests")
touch "$native_tests_ended"
qp_stage "whole-program tests" tests/e2e/run.sh || failed+=("whole-program tests")

for i in "${!side_pids[@]}"; do finish_side "$i"; done
side_pids=()

echo "-- whole test command: $((SECONDS - started)) s"
if ((${#failed[@]})); then
  printf -- '-- failed: %s\n' "${failed[@]}"
  exit 1
fi
