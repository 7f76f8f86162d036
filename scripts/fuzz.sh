#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer) into build-fuzz/ and runs them side by side:
#   scripts/fuzz.sh [seconds per target, default 60]
#   scripts/fuzz.sh --build-only
# Each starts from its seed corpus in fuzz/corpus/ and from what earlier runs
# added in build-fuzz/corpus/. A finding (crash, sanitizer report, broken
# property, hang) is kept in build-fuzz/findings/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
seconds=${1:-60}
targets=(bridge_message command_call url_scope store_file)
declare -A dictionaries=([bridge_message]=json [command_call]=json [url_scope]=url [store_file]=json)

# Embed the ordinary build's pages when there are some, instead of building them again.
web_dist=()
[[ -f build/web-dist/index.html ]] && web_dist=(-DQP_PREBUILT_WEB_DIST="$PWD/build/web-dist")
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_CXX_COMPILER=clang++-16 -DQP_FUZZ=ON -DQP_BUILD_TESTS=OFF "${web_dist[@]}" >/dev/null
qp_stage "build of build-fuzz/" cmake --build build-fuzz -j "$qp_jobs" --target "${targets[@]/#/fuzz_}"
[[ $seconds == --build-only ]] && exit 0

mkdir -p build-fuzz/findings build-fuzz/logs
# The store target writes a file per input: on a memory-backed folder when there is one.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm

pids=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict="fuzz/${dictionaries[$target]}.dict" -artifact_prefix="build-fuzz/findings/$target-" \
    "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-16s %12s %9s %7s %7s  %s\n' target executions exec/s cov ft result
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=build-fuzz/logs/$target.log
  result=ok
  wait "${pids[$i]}" || {
    result="FINDING (see $log)"
    failed=1
  }
  final_stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %12s %9s %7s %7s  %s\n' "$target" "$(final_stat number_of_executed_units)" \
    "$(final_stat average_exec_per_sec)" "${cov:-?}" "${ft:-?}" "$result"
  [[ $result == ok ]] || grep -E 'ERROR|property broken|runtime error|SUMMARY' "$log" | head -5
done
exit "$failed"
