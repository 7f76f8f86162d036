#!/usr/bin/env bash
# The format and lint gates, run by the test command, over every language of
# the tree: the native sources (C++ and C) follow .clang-format (clang-format
# 14, Debian 12's, pinned so that every machine formats alike); the web half
# and the shell's page bridge follow Prettier, and ESLint finds nothing in
# them, nor knip in the web half; the Python follows black (pyproject.toml)
# and flake8 (.flake8) finds nothing in it; the shell scripts follow shfmt
# and shellcheck (.shellcheckrc) finds nothing in them. Each finding names its
# file. Fails on any finding, after running every check. The checks run side
# by side (each tool uses one processor), and each one's output is printed
# whole, in the order they are named.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
status=0
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
gate_names=() gate_fixes=() gate_pids=()

tools=(clang-format-14 black flake8 shellcheck shfmt)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "lint: $tool is missing (scripts/install-deps.sh installs it)"
    exit 1
  fi
done
if [[ ! -d web/node_modules ]]; then
  echo "lint: web/node_modules is missing (scripts/install-deps.sh runs npm ci in web/)"
  exit 1
fi

# gate NAME HOW-TO-FIX COMMAND...: starts one check; on a finding, the
# report says which gate failed and how to fix what it can fix.
gate() {
  gate_names+=("$1")
  gate_fixes+=("$2")
  shift 2
  "$@" >"$outputs/${#gate_pids[@]}" 2>&1 &
  gate_pids+=($!)
}

# Waits for every gate, printing each one's output and verdict.
report_gates() {
  local i
  for i in "${!gate_pids[@]}"; do
    if wait "${gate_pids[$i]}"; then
      cat "$outputs/$i"
    else
      cat "$outputs/$i"
      echo "lint: ${gate_names[$i]} failed${gate_fixes[$i]:+ (${gate_fixes[$i]})}"
      status=1
    fi
  done
}

# Every tracked file whose name matches one of the patterns.
tracked() { git ls-files -z -- "$@"; }

# The shell scripts: *.sh, and the tracked files that start with a shell's #!.
shell_scripts() {
  local file first
  while IFS= read -r -d '' file; do
    if [[ $file == *.sh ]]; then
      printf '%s\0' "$file"
    elif [[ -f $file ]] && IFS= read -r first <"$file" && [[ $first =~ ^#!.*[/\ ](ba|da)?sh$ ]]; then
      printf '%s\0' "$file"
    fi
  done < <(git ls-files -z)
}

clang_format_check() {
  local files=() report named=()
  readarray -d '' files < <(tracked '*.cpp' '*.hpp' '*.h' '*.cc' '*.c' '*.hpp.in')
  # One run over every file: a run per file costs minutes on a busy machine.
  report=$(clang-format-14 --dry-run -Werror "${files[@]}" 2>&1) && return 0
  echo "not formatted as .clang-format says:"
  readarray -t named < <(grep -oP '^.+?(?=:\d+:\d+: error: code should be clang-formatted)' <<<"$report" | sort -u)
  if ((${#named[@]})); then
    printf '  %s\n' "${named[@]}"
  else
    echo "$report"
  fi
  return 1
}

shfmt_check() {
  local unformatted=()
  readarray -t unformatted < <(shell_scripts | xargs -0 shfmt -i 2 -ci -bn -l)
  ((${#unformatted[@]} == 0)) && return 0
  echo "not formatted as shfmt -i 2 -ci -bn says:"
  printf '  %s\n' "${unformatted[@]}"
  return 1
}

# The web half's tools, with the versions that web/package-lock.json pins.
web_tool() { (cd web && npx --no-install "$@"); }
bridge=src/shell/gtk/page_bridge.js

gate "clang-format" "run clang-format-14 -i on them" clang_format_check
gate "Prettier in web/" "run: cd web && npx prettier --write ." \
  web_tool prettier --check --log-level warn .
gate "Prettier on the page bridge" "run: cd web && npx prettier --config .prettierrc.json --write ../$bridge" \
  web_tool prettier --config .prettierrc.json --check --log-level warn "../$bridge"
gate "ESLint in web/" "" web_tool eslint --max-warnings 0 .
# The page bridge is a plain script in a page, with a configuration of its own.
gate "ESLint on the page bridge" "" \
  web/node_modules/.bin/eslint --config web/eslint.page-bridge.config.js --max-warnings 0 "$bridge"
gate "knip" "" web_tool knip
gate "black" "run: black on them" bash -c 'git ls-files -z -- "*.py" | xargs -0 black --check'
gate "flake8" "" bash -c 'git ls-files -z -- "*.py" | xargs -0 flake8'
gate "shfmt" "run shfmt -i 2 -ci -bn -w on them" shfmt_check
gate "shellcheck" "" bash -c "$(declare -f shell_scripts); shell_scripts | xargs -0 shellcheck -x"

report_gates
exit "$status"
