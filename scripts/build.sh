#!/usr/bin/env bash
# Configures and builds into build/<kind>: "release" for the program, "sanitize" for the tests (with
# warnings as errors, as CI builds it, and the target header_check); any targets named after the
# kind are the only ones built.
set -euo pipefail
kind=${1:-release}
targets=("${@:2}")
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/$kind"
case "$kind" in
  release)  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DRB_SANITIZE=ON -DRB_WERROR=ON -DRB_HEADER_CHECK=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
# ccache, when there, keeps rebuilds of other checkouts of the tree cheap.
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" ${targets[@]+--target "${targets[@]}"}
