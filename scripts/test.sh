#!/usr/bin/env bash
# Sets up the machine, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" sanitize
# The screen reader's test runs the program as shipped, and the test out of descriptors the house.
bash "$root/scripts/build.sh" release remote_buyer auction_house
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$root/build/sanitize"
ctest --output-on-failure -j "$(nproc)" --timeout 120
# The fuzz targets run in CI, or when asked for, so that a developer's test run stays quick; from
# a fixed seed for a fixed number of runs, so that one tree always gives one verdict.
if [ -n "${CI:-}" ] || [ "${RUN_FUZZ:-0}" = 1 ]; then
  bash "$root/scripts/fuzz.sh" --deterministic
fi
