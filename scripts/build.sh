#!/usr/bin/env bash
# Configures and builds everything (the web half included) into build/, and
# build-loopback/src/quibblepad for the whole-program test of the sign-up and
# the statistics: its service host is a loopback address and its HTTP client
# also trusts the test's own certificate authority (QP_TEST_CA_BUNDLE, never
# read by the program in build/). It is linked from build/'s libraries; only
# the units those two settings reach are compiled again (cmake/loopback.cmake).
# `scripts/build.sh --pages` builds only the pages (build/web-dist), which the
# sanitizer and fuzzing builds embed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_TESTS=ON -DQP_LOOPBACK_PROGRAM=ON \
  -DQP_LOOPBACK_DIR="$PWD/build-loopback/src" >/dev/null
if [[ ${1:-} == --pages ]]; then
  qp_stage "build of the pages in build/" cmake --build build -j "$qp_jobs" --target qp_web
  exit
fi
qp_stage "build of build/" cmake --build build -j "$qp_jobs"
qp_stage "build of build-loopback/" cmake --build build -j "$qp_jobs" --target quibblepad_loopback
