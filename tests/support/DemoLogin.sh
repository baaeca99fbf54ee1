# Sourced by the scripts that log the demo buyer in as a newcomer does: the house and the program as
# processes on a loopback block of their own, under the X display the script runs on, the password
# typed and Enter pressed with real X key events. Needs house, program, buyers and out set, and a
# fail function; sets block, house_pid and program_pid, and stops both processes on exit.

# A loopback block of this run's own: the program's ports are fixed, and other runs may be on.
block="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1))"
program_pid=

# Waits up to $1 tenths of a second for the command that follows to succeed.
until_ok() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A field of the first buyer of the house's buyer list.
field() { sed -n "s/.*\"$1\": *\"\([^\"]*\)\".*/\1/p" "$buyers" | head -n 1; }

demo_stop() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
  kill "$house_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Starts the house with one clock, its lots coming round every few seconds; arguments go to the house.
demo_start_house() {
  mkdir -p "$out/runtime"
  chmod 700 "$out/runtime"
  cat >"$out/lots.json" <<LOTS
{"pause_ms": 1500, "pause_text": "Lot suivant dans un instant",
 "clocks": [{"clock_id": 1, "name": "Criee d'Ostrevan - horloge 1", "short_name": "Horloge 1",
   "cluster_id": "2201GE01", "clock_speed": 60, "price_decimals": 2, "currency": 978,
   "lots": [{"data": "CRIEE D'OSTREVAN#KVA#1#VENTE DU MATIN#1001#BL 712 ESPERANCE##600#1850#CABILLAUD#2##VIDE#48.5#4#BAC#0###E####Peche du jour#####2",
             "start_price": 1850, "min_price": 600, "step": 10, "sales_type": "D"}]}]}
LOTS
  # The program's windows on this display, whatever platform the caller's other programs use.
  export QT_QPA_PLATFORM=xcb RB_REGISTRY_FILE="$out/registry.json" XDG_RUNTIME_DIR="$out/runtime"
  "$house" --server-address "$block.1" --gateway-address "$block.2" --buyers "$buyers" --lots "$out/lots.json" \
    --seed 1 "$@" >"$out/house.log" 2>&1 &
  house_pid=$!
  trap demo_stop EXIT
}

# Starts the program pointed at the house and logs the demo buyer in; a command given runs once
# the start-up dialog shows, before the password is typed.
demo_log_in() {
  until_ok 100 grep -q "server listening" "$out/house.log" || fail "the house did not start"
  "$program" "dorxip=$block.1" "clusterid=$(field network_id)" >"$out/program.log" 2>&1 &
  program_pid=$!
  # The start-up dialog has the keyboard: the password, then Enter.
  until_ok 150 xdotool search --onlyvisible --name "^Configuration" || fail "no start-up dialog"
  "$@"
  xdotool type --delay 50 "$(field password)"
  xdotool key Return
  until_ok 100 bash -c '! xdotool search --onlyvisible --name "^Configuration"' || fail "Enter did not log in"
}
