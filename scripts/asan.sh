#!/usr/bin/env bash
# Builds the native half and its tests with AddressSanitizer and Undefined-
# BehaviorSanitizer into build-asan/ and runs the native tests there. Any
# sanitizer report fails its test. The pages are the ordinary build's
# (build/web-dist) when it exists. The GTK tests need the display that
# scripts/desktop.sh starts. `scripts/asan.sh --build-only` only builds;
# `scripts/asan.sh --program` builds the program alone and runs it once on the
# desktop (tests/e2e/sanitized_run.py), where a report fails the run as well.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# With the sanitizers' instrumentation GCC 12 reports std::regex's own
# std::function members as maybe uninitialized (a known false positive inside
# libstdc++); the ordinary build keeps the warning.
flags="$sanitize -Wno-maybe-uninitialized"
web_dist=()
[[ -f build/web-dist/index.html ]] && web_dist=(-DQP_PREBUILT_WEB_DIST="$PWD/build/web-dist")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" -DQP_BUILD_BENCHMARKS=OFF -DQP_TEST_TIMEOUT=900 "${web_dist[@]}" >/dev/null
mode=${1:-}
targets=()
[[ $mode == --program ]] && targets=(--target quibblepad)
qp_stage "build of build-asan/" cmake --build build-asan -j "$qp_jobs" "${targets[@]}"
[[ $mode == --build-only ]] && exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
# The suppressions name the few checks that fire inside the system's own
# libraries (the file says which and why); the program's code keeps them all.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan-suppressions.txt
# Under GTK fontconfig, libdbus and JavaScriptCore keep allocations for the
# life of the process, which LeakSanitizer reports as leaks at exit (none of
# them from the program's code); every other check stays on.
no_leak_check=${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}
if [[ $mode == --program ]]; then
  echo "== the whole program under ASan + UBSan (no leak check)"
  ASAN_OPTIONS=$no_leak_check python3 tests/e2e/sanitized_run.py
  exit
fi
failed=0
echo "== native tests under ASan + UBSan"
ctest --test-dir build-asan --output-on-failure -j "$qp_jobs" -LE '^gtk_tests$' || failed=1
echo "== GTK tests under ASan + UBSan (no leak check)"
ASAN_OPTIONS=$no_leak_check ctest --test-dir build-asan --output-on-failure -j "$qp_jobs" -L '^gtk_tests$' || failed=1
exit "$failed"
