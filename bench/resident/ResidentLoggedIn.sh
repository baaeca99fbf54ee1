#!/usr/bin/env bash
# The program's weight: the real program logged in at the house process with one clock, under the
# X display this runs on; once the clock has run for a while, its resident set from /proc. Prints
# the "figure" line and the "target" line: at most 75 MB.
#   ResidentLoggedIn.sh <auction_house> <remote_buyer> <buyers.json>
set -euo pipefail
house=$1 program=$2 buyers=$3
limit_mb=75
out=$(mktemp -d)
mkdir -m 700 "$out/runtime"

# A loopback block of this run's own: the program's ports are fixed, and other runs may be on.
block="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1))"
cat >"$out/lots.json" <<LOTS
{"pause_ms": 1500, "pause_text": "Lot suivant dans un instant",
 "clocks": [{"clock_id": 1, "name": "Criee d'Ostrevan - horloge 1", "short_name": "Horloge 1",
   "cluster_id": "2201GE01", "clock_speed": 60, "price_decimals": 2, "currency": 978,
   "lots": [{"data": "CRIEE D'OSTREVAN#KVA#1#VENTE DU MATIN#1001#BL 712 ESPERANCE##600#1850#CABILLAUD#2##VIDE#48.5#4#BAC#0###E####Peche du jour#####2",
             "start_price": 1850, "min_price": 600, "step": 10, "sales_type": "D"}]}]}
LOTS

export QT_QPA_PLATFORM=xcb RB_REGISTRY_FILE="$out/registry.json" XDG_RUNTIME_DIR="$out/runtime"
"$house" --server-address "$block.1" --gateway-address "$block.2" --buyers "$buyers" --lots "$out/lots.json" \
  --seed 1 >"$out/house.log" 2>&1 &
house_pid=$!
program_pid=
finish() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  kill "$house_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$out"
}
trap finish EXIT
fail() {
  echo "resident: $*" >&2
  echo "target resident.logged_in_mb value=none limit=$limit_mb holds=no"
  exit 1
}
until_ok() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

until_ok 100 grep -q "server listening" "$out/house.log" || fail "the house did not start"
field() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" "$buyers" | head -n 1; }
"$program" "dorxip=$block.1" "clusterid=$(field network_id)" >"$out/program.log" 2>&1 &
program_pid=$!
until_ok 150 xdotool search --onlyvisible --name "^Configuration" || fail "no start-up dialog"
xdotool type --delay 20 "$(field password)"
xdotool key Return
until_ok 100 bash -c '! xdotool search --onlyvisible --name "^Configuration"' || fail "Enter did not log in"
until_ok 100 xdotool search --onlyvisible --name "^Criee de Ostrevan" || fail "no main window"
# The clock runs its lot for a while: what the program holds then, not just after the login.
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status")
mb=$(awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}')
echo "figure resident.logged_in rss_mb=$mb peak_mb=$(awk -v kb="$hwm" 'BEGIN {printf "%.1f", kb / 1024}') clocks=1"
echo "target resident.logged_in_mb value=$mb limit=$limit_mb holds=$(awk -v mb="$mb" -v l="$limit_mb" 'BEGIN {print (mb <= l) ? "yes" : "no"}')"
