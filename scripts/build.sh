#!/usr/bin/env bash
# Configures and builds everything (the web half included) into build/, and
# the program once more into build-loopback/ for the whole-program test of the
# sign-up and the statistics: its service host is a loopback address and its
# HTTP client also trusts the test's own certificate authority
# (QP_TEST_CA_FROM_ENV, never on in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cmake -S . -B build-loopback -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQP_BUILD_TESTS=OFF \
  -DQP_SERVICE_HOST=127.0.0.1:47443 -DQP_TEST_CA_FROM_ENV=ON >/dev/null
cmake --build build-loopback -j "$(nproc)" --target quibblepad
