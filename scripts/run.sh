#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
echo "Built the message manager, the protocol components and the simulated auction house (build/release/tools/auction_house/auction_house); the remote-buyer program itself is not built yet."
