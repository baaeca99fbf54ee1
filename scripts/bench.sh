#!/usr/bin/env bash
# Sets up the machine, builds the release build (build/release) and runs every benchmark; arguments
# go to the benchmark binary (e.g. --benchmark_filter=codec). After the benchmark library's report
# come the lines for scripts: "figure <name> key=value ..." per measured figure and
# "target <name> ratio=... limit=... holds=yes|no" per target. A target that does not hold is
# reported, never a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
"$root/build/release/bench/protocols_bench" "$@"
"$root/build/release/bench/engine_bench"
