#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the program.
#   bash scripts/run.sh        the simulated auction house on 127.0.0.1, then the program pointed
#                              at it, with its settings in a demo profile (build/demo)
#   bash scripts/run.sh real   the program alone, with the user's own settings and server
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
program="$root/build/release/client/app/remote_buyer"

if [ "${1:-}" = "real" ]; then
  exec "$program"
fi

house="$root/build/release/tools/auction_house/auction_house"
buyers="$root/tools/auction_house/buyers.json"
# The demo buyer: the first of the house's shipped buyer list.
field() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" "$buyers" | head -n 1; }
buyer=$(field network_id)
password=$(field password)

# The program's settings live in a profile of their own: the user's settings stay untouched.
profile="$root/build/demo"
mkdir -p "$profile"
export RB_REGISTRY_FILE="$profile/registry.json"

log="$profile/auction_house.log"
"$house" >"$log" 2>&1 &
house_pid=$!
trap 'kill "$house_pid" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 100); do
  grep -q "server listening" "$log" && break
  kill -0 "$house_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q "server listening" "$log" || { echo "the auction house did not start; see $log" >&2; exit 1; }

echo "The simulated auction house runs on 127.0.0.1 (its lots: $log)."
echo "Log in as $buyer with the password $password; buy with the space bar while the price falls."
"$program" "dorxip=127.0.0.1" "clusterid=$buyer"
