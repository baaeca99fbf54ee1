#!/usr/bin/env bash
# Sets up the machine, builds the release build (build/release) and runs every benchmark; arguments
# go to the benchmark binary (e.g. --benchmark_filter=codec). After the benchmark library's report
# come the lines for scripts: "figure <name> key=value ..." per measured figure and
# "target <name> ratio=... limit=... holds=yes|no" per target (value= in place of ratio= where the
# target is an amount, not a ratio). A target the run could not compute (a benchmark that failed,
# a counter that is not there) still gets its line, "target <name> computed=no holds=no"; a filter
# leaves out the targets of the benchmarks it does not select. Exits non-zero when a target does
# not hold or a benchmark fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/release/bench"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
# Runs one benchmark binary, its output also kept for the verdict; a failure does not stop the rest.
run() {
  local status=0
  "$@" | tee -a "$log" || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$(basename "$1")")
    echo "bench: $(basename "$1") exited with status $status" >&2
  fi
}

# The targets each run should print. protocols_bench's follow from the benchmarks it selects, so
# that its table of samples stays the one list of triggers.
expected_protocols() {
  local listed
  # The library lists a benchmark with its settings ("rtt/iterations:2000"): the name is before them.
  listed=$("$bin/protocols_bench" --benchmark_list_tests "$@" | sed 's|/.*||') || return 0
  has() { grep -qxF "$1" <<<"$listed"; }
  if has rtt; then echo rtt.p50 rtt.p99 rtt_poll.p50 rtt_poll.p99 rtt.allocs_per_msg; fi
  if has codec.parse.LA; then echo parse_instructions.LA; fi
  if has codec.load.LA; then echo parse_defs1000.LA parse_peers1000.LA; fi
  local parse
  for parse in $(grep '^codec\.parse\.' <<<"$listed"); do
    if has "loopback.send.${parse#codec.parse.}"; then echo "parse_below_send.${parse#codec.parse.}"; fi
  done
}
expected=($(expected_protocols "$@"))
for period in 100ms 20ms; do
  expected+=("steptiming.$period.p99_over_abstime_us" "steptiming.$period.drift_ms" "steptiming.$period.missed")
  expected+=("clock_follow.$period.p99_over_bare_us" "clock_follow.$period.steps_missed_or_doubled")
done
expected+=(press_to_wire.p99_difference_us buyer_memory.growth_kib program_press_to_wire.p99_difference_us)
expected+=(press_to_wire.instructions on_screen.step idle.wakeups)
expected+=(xtest_press_to_wire.p50_vs_qt xtest_press_to_wire.p99_vs_qt resident.logged_in_mb)

run "$bin/protocols_bench" "$@"
# A price step on the clock screen against a bare label, each counted under callgrind.
run "$bin/screen_bench"
# The idle program's wake-ups against a bare Qt program's.
run "$bin/idle_bench"
run "$bin/engine_bench"
run "$bin/press_bench"
run "$bin/buyer_bench"
run "$bin/program_press_bench"
# A real key through the X server to the press report's bytes, against bare Qt and Xlib windows.
run xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/xtest_press_bench"
# The program's resident set logged in at the house with one clock.
run xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/bench/resident/ResidentLoggedIn.sh" \
  "$root/build/release/tools/auction_house/auction_house" "$root/build/release/client/app/remote_buyer" \
  "$root/tools/auction_house/buyers.json"
# The instructions from the key event to the socket call, counted by callgrind, which collects
# only between those two points.
presses=200
out=$(mktemp)
if valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
  "$bin/press_bench" "$presses" >/dev/null 2>&1; then
  total=$(awk '/^summary:/ {print $2}' "$out")
fi
rm -f "$out"
if [ -n "${total:-}" ]; then
  per=$((total / presses))
  {
    echo "figure press_to_wire.instructions per_press=$per presses=$presses"
    echo "target press_to_wire.instructions value=$per limit=15000 holds=$([ "$per" -gt 0 ] && [ "$per" -le 15000 ] && echo yes || echo no)"
  } | tee -a "$log"
fi

for name in "${expected[@]}"; do
  grep -q "^target $name " "$log" || echo "target $name computed=no holds=no" | tee -a "$log"
done
failing=($(awk '/^target / && / holds=no$/ {print $2}' "$log"))
if [ ${#failing[@]} -gt 0 ] || [ ${#failed[@]} -gt 0 ]; then
  [ ${#failing[@]} -eq 0 ] || echo "bench: targets that do not hold: ${failing[*]}" >&2
  [ ${#failed[@]} -eq 0 ] || echo "bench: benchmarks that failed: ${failed[*]}" >&2
  exit 1
fi
