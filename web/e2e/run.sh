#!/usr/bin/env bash
# Runs the browser tests against the built page; builds it first when the
# build is missing or older than any source of the page.
set -euo pipefail
cd "$(dirname "$0")/.."

e2e/build-if-stale.sh
npx vitest run --config e2e/vitest.e2e.config.ts "$@"
