#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), runs every test and compiles every header on its own; in CI, or when asked
# for, runs clang-tidy and the fuzz targets too. Each step prints how long it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "step $name: $((SECONDS - start)) s"
}

run_tests() {
  cd "$root/build/sanitize"
  ctest --output-on-failure -j "$(nproc)" --timeout 120
}

step setup bash "$root/scripts/setup.sh"
step format bash "$root/scripts/check.sh" format
step build bash "$root/scripts/build.sh" sanitize
# The screen reader's test runs the program as shipped, and the test out of descriptors the house.
step release bash "$root/scripts/build.sh" release remote_buyer auction_house
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step tests run_tests
step headers bash "$root/scripts/check.sh" headers
# clang-tidy and the fuzz targets run in CI, or when asked for, so that a developer's test run
# stays quick; the fuzz targets from a fixed seed for a fixed number of runs, so that one tree
# always gives one verdict.
if [ -n "${CI:-}" ] || [ "${RUN_TIDY:-0}" = 1 ]; then
  step tidy bash "$root/scripts/check.sh" tidy
fi
if [ -n "${CI:-}" ] || [ "${RUN_FUZZ:-0}" = 1 ]; then
  step fuzz bash "$root/scripts/fuzz.sh" --deterministic
fi
