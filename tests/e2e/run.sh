#!/usr/bin/env bash
# Runs every end-to-end test file (tests/e2e/test_*.py) against the built
# program on the current desktop; fails if any of them fails.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
status=0
for test in test_*.py; do
  [[ -e "$test" ]] || continue
  echo "-- $test"
  if ! python3 "$test"; then
    status=1
  fi
done
exit "$status"
