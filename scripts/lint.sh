#!/usr/bin/env bash
# The format and lint gates, run by the test command: the native sources
# follow .clang-format (clang-format 14, Debian 12's, pinned so that every
# machine formats alike). Prints each file that differs and fails on any.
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

exit "$status"
