#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
echo "Built the message manager and its tools. The remote-buyer program itself is not built yet."
