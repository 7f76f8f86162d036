#!/usr/bin/env bash
# The native half under the sanitizers: the native tests built with Address-
# Sanitizer and UndefinedBehaviorSanitizer (scripts/asan.sh), once
# QP_SANITIZER_TESTS_AFTER (a file) is there when it is set, then one short
# run of the whole program built with them (scripts/asan.sh --program), on the
# current desktop or, without one, on a desktop of its own. Runs both; a
# sanitizer report in either fails the run.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
source scripts/stage.sh
source scripts/desktop.sh
qp_stage "sanitizer build" scripts/asan.sh --build-only || exit 1
# Set by the test command: its tests start once that file is there.
if [[ -n ${QP_SANITIZER_TESTS_AFTER:-} ]]; then
  until [[ -e $QP_SANITIZER_TESTS_AFTER ]]; do sleep 1; done
fi
# Only the tests need the desktop, not the build or the wait.
qp_desktop_start || exit 1
trap qp_desktop_stop EXIT
status=0
qp_stage "native tests under sanitizers" scripts/asan.sh || status=1
qp_stage "whole program under sanitizers" scripts/asan.sh --program || status=1
exit "$status"
