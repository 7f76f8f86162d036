#!/usr/bin/env bash
# Builds the page when the build is missing or older than any source of it.
set -euo pipefail
cd "$(dirname "$0")/.."

needs_build=0
if [[ ! -f dist/index.html ]]; then
  needs_build=1
elif [[ -n "$(find index.html vite.config.ts package.json src games public -newer dist/index.html -type f 2>/dev/null | head -n 1)" ]]; then
  needs_build=1
fi
if [[ $needs_build == 1 ]]; then
  npm run build
fi
