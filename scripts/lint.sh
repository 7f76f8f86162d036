#!/usr/bin/env bash
# The format and lint gates, run by the test command: the native sources
# follow .clang-format (clang-format 14, Debian 12's, pinned so that every
# machine formats alike), printing each file that differs; the web half
# follows Prettier, and ESLint and knip find nothing in it. Fails on any
# finding, after running every check.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0

clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
  echo "lint: $clang_format is missing (scripts/install-deps.sh installs it)"
  exit 1
fi
unformatted=()
while IFS= read -r -d '' file; do
  "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc' '*.hpp.in')
if ((${#unformatted[@]})); then
  echo "not formatted as .clang-format says (run $clang_format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  status=1
fi

# The web half's checks, with the versions that web/package-lock.json pins.
if [[ ! -d web/node_modules ]]; then
  echo "lint: web/node_modules is missing (scripts/install-deps.sh runs npm ci in web/)"
  exit 1
fi
web_check() {
  local name=$1
  shift
  if ! (cd web && "$@"); then
    echo "lint: $name failed in web/ (run: cd web && $*)"
    status=1
  fi
}
web_check "Prettier" npx --no-install prettier --check --log-level warn .
web_check "ESLint" npx --no-install eslint --max-warnings 0 .
web_check "knip" npx --no-install knip

exit "$status"
