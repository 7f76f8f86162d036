#!/usr/bin/env bash
# Sourced by the build and test scripts. CMAKE_BUILD_PARALLEL_LEVEL sets how
# many jobs the builds and the native test runs use (on a shared machine, fewer
# than its processors); unset, every processor.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# shellcheck disable=SC2034 # read by the scripts that source this one
qp_jobs=$CMAKE_BUILD_PARALLEL_LEVEL

# Every build goes through the compiler cache when the machine has one, so a
# second run (another clone, another build folder with the same flags) compiles
# only what changed. Paths are hashed relative to the checkout, so clones in
# other folders share the cache. QP_NO_CCACHE=1 builds without it.
if [[ -z ${QP_NO_CCACHE:-} ]] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

# qp_stage NAME COMMAND [ARG...]: runs the command and prints a line with how
# long it took, so logs show where the time goes; returns its exit status.
qp_stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  echo "-- stage $name: $((SECONDS - start)) s$( ((status)) && echo " (failed, exit $status)")"
  return "$status"
}
