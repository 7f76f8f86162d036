#!/usr/bin/env bash
# Sourced by the build and test scripts. CMAKE_BUILD_PARALLEL_LEVEL sets how
# many jobs the builds and the native test runs use (on a shared machine, fewer
# than its processors); unset, every processor.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
qp_jobs=$CMAKE_BUILD_PARALLEL_LEVEL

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
