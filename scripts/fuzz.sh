#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs each for FUZZ_SECONDS seconds (40 by default, so that the whole run stays
# under ten minutes) on a scratch copy of its seed corpus, so that a run never grows the committed
# corpus. A target's own fuzz/<target>.dict replaces frames.dict, and fuzz/<target>.options adds
# libFuzzer flags (lines not starting with "#"). Prints one line per target with its executions;
# exits non-zero when any target crashes, leaks or times out. Logs and the inputs that failed stay
# in build/fuzz/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-40}

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRB_FUZZ=ON \
  -DRB_BUILD_TESTS=OFF -DRB_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$dir/findings"
rm -rf "$findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

failed=0
for binary in "$dir"/fuzz/*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  target=$(basename "$binary")
  mkdir -p "$scratch/$target"
  if [ -d "$root/fuzz/corpus/$target" ]; then cp "$root/fuzz/corpus/$target"/* "$scratch/$target"/; fi
  dict="$root/fuzz/$target.dict"
  [ -f "$dict" ] || dict="$root/fuzz/frames.dict"
  options=()
  if [ -f "$root/fuzz/$target.options" ]; then mapfile -t options < <(grep -v '^#' "$root/fuzz/$target.options"); fi
  log="$findings/$target.log"
  status=ok
  "$binary" "$scratch/$target" -dict="$dict" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "${options[@]}" >"$log" 2>&1 || status=FAILED
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  printf '%-22s %-6s %s executions\n' "$target" "$status" "${runs:-?}"
  if [ "$status" != ok ]; then
    failed=1
    tail -n 40 "$log" >&2
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults; logs and inputs in $findings" >&2
  exit 1
fi
