#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build/fuzz and runs each, one after the other, on a scratch copy of its committed corpus
# fuzz/corpus/<target>, so that a run never grows the committed corpus. Two modes:
#
#   fuzz.sh                  exploratory, for hunting outside CI: a random seed, and each target
#                            runs for FUZZ_SECONDS seconds (40 by default; give it 600 or more for
#                            a long hunt). Two runs of one tree may find different inputs.
#   fuzz.sh --deterministic  as CI runs it: each target replays its whole corpus, then mutates for
#                            FUZZ_RUNS runs (20000 by default) from seed FUZZ_SEED (1), with
#                            address randomisation off, so that one tree always gives one verdict.
#                            No time limit decides what runs: the same tree gives each target the
#                            same executions, coverage and features.
#
# A target's own fuzz/<target>.dict replaces frames.dict, and fuzz/<target>.options adds libFuzzer
# flags (lines not starting with "#"; a line starting with "deterministic:" only in that mode).
# Prints one line per target with its executions, coverage and features; exits non-zero when any
# target crashes, leaks, times out or breaks a property. Logs and the inputs that failed stay in
# build/fuzz/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"

case "${1:-}" in
  "") mode=exploratory ;;
  --deterministic) mode=deterministic ;;
  *) echo "usage: $0 [--deterministic]" >&2; exit 2 ;;
esac
seconds=${FUZZ_SECONDS:-40}
runs=${FUZZ_RUNS:-20000}
seed=${FUZZ_SEED:-1}

flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRB_FUZZ=ON -DRB_BUILD_TESTS=OFF -DRB_WERROR=ON)
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings="$dir/findings"
rm -rf "$findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
# Qt seeds its hash tables at random in each process; their order would steer the coverage.
export QT_HASH_SEED=0

# Where the code under test compares addresses, their random placement steers the coverage too:
# the deterministic mode turns it off where the machine lets it.
run=()
if [ "$mode" = deterministic ]; then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
  else
    echo "address randomisation cannot be turned off here; coverage may differ between runs" >&2
  fi
fi

failed=0
for binary in "$dir"/fuzz/*; do
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  target=$(basename "$binary")
  mkdir -p "$scratch/$target"
  if [ -d "$root/fuzz/corpus/$target" ]; then cp "$root/fuzz/corpus/$target"/* "$scratch/$target"/; fi
  dict="$root/fuzz/$target.dict"
  [ -f "$dict" ] || dict="$root/fuzz/frames.dict"
  options=()
  if [ -f "$root/fuzz/$target.options" ]; then
    mapfile -t options < <(grep -v -e '^#' -e '^deterministic:' "$root/fuzz/$target.options")
    if [ "$mode" = deterministic ]; then
      mapfile -t -O "${#options[@]}" options < <(sed -n 's/^deterministic: *//p' "$root/fuzz/$target.options")
    fi
  fi
  if [ "$mode" = deterministic ]; then
    # libFuzzer counts the corpus's replay among the runs; the mutations after it stay FUZZ_RUNS.
    # The corpus folder is not read again while the target runs.
    corpus_size=$(find "$scratch/$target" -type f | wc -l)
    options+=(-seed="$seed" -runs=$((corpus_size + runs)) -reload=0)
  else
    options+=(-max_total_time="$seconds")
  fi
  log="$findings/$target.log"
  status=ok
  "${run[@]}" "$binary" "$scratch/$target" -dict="$dict" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "${options[@]}" >"$log" 2>&1 || status=FAILED
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -a -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  printf '%-22s %-6s %8s executions  %s\n' "$target" "$status" "${executed:-?}" "${coverage:-cov: ? ft: ?}"
  if [ "$status" != ok ]; then
    failed=1
    tail -n 40 "$log" >&2
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults; logs and inputs in $findings" >&2
  exit 1
fi
