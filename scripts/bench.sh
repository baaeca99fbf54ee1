#!/usr/bin/env bash
# Sets up the machine, builds the release build (build/release) and runs every benchmark; arguments
# go to the benchmark binary (e.g. --benchmark_filter=codec). After the benchmark library's report
# come the lines for scripts: "figure <name> key=value ..." per measured figure and
# "target <name> ratio=... limit=... holds=yes|no" per target (value= in place of ratio= where the
# target is an amount, not a ratio). A target that does not hold is reported, never a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
"$root/build/release/bench/protocols_bench" "$@"
"$root/build/release/bench/engine_bench"
"$root/build/release/bench/press_bench"
"$root/build/release/bench/buyer_bench"
"$root/build/release/bench/program_press_bench"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/release/bench/xtest_press_bench"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/bench/resident/ResidentLoggedIn.sh" \
  "$root/build/release/tools/auction_house/auction_house" "$root/build/release/client/app/remote_buyer" \
  "$root/tools/auction_house/buyers.json"
# The instructions from the key event to the socket call, counted by callgrind, which collects
# only between those two points.
presses=200
out=$(mktemp)
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
  "$root/build/release/bench/press_bench" "$presses" >/dev/null 2>&1
total=$(awk '/^summary:/ {print $2}' "$out")
rm -f "$out"
per=$(( ${total:-0} / presses ))
echo "figure press_to_wire.instructions per_press=$per presses=$presses"
echo "target press_to_wire.instructions value=$per limit=15000 holds=$([ "$per" -gt 0 ] && [ "$per" -le 15000 ] && echo yes || echo no)"
