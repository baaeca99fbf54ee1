#!/usr/bin/env bash
# A newcomer's first run, as scripts/run.sh starts it, under the X display this runs on: the house
# and the program started, the demo password typed and Enter pressed, the space bar pressed while
# the price falls, and the house sells the lot to the demo buyer. Real X key events (XTEST);
# screenshots of the screen go to the output folder. With "house-gone" the house is stopped while
# the price falls instead: the program shows one box of the refused link and rests.
#   NewcomerRun.sh <auction_house> <remote_buyer> <buyers.json> <output folder> [house-gone]
set -euo pipefail
house=$1 program=$2 buyers=$3 out=$4 mode=${5:-buy}
rm -rf "$out"
mkdir -p "$out"
fail() {
  import -window root "$out/failure.png" 2>/dev/null || true
  tail -n 20 "$out/house.log" >&2
  echo "FAIL: $*" >&2
  exit 1
}
shot() { import -window root "$out/$1.png"; }
# shellcheck source=../../support/DemoLogin.sh
source "$(dirname "$0")/../../support/DemoLogin.sh"

demo_start_house --log
demo_log_in shot 1-startup
main=$(xdotool search --onlyvisible --name "^Criee de Ostrevan" | head -n 1)
[ -n "$main" ] || fail "no main window"
shot 2-logged-in

# The house stopped during a lot: each try of the links is refused. One box shows it, and the
# program, waiting for its buyer, uses next to no processor time (3 s, in clock ticks of 10 ms).
house_gone() {
  kill "$house_pid"
  wait "$house_pid" 2>/dev/null || true
  until_ok 50 xdotool search --onlyvisible --name "^remote_buyer" || fail "no box for the refused link"
  ticks() { awk '{print $14 + $15}' "/proc/$program_pid/stat"; }
  local before
  before=$(ticks)
  sleep 3
  local used=$(($(ticks) - before)) boxes
  boxes=$(xdotool search --onlyvisible --name "^remote_buyer" | wc -l)
  shot 4-house-gone
  echo "house gone: $boxes box(es), $used ticks of processor time in 3 s"
  [ "$boxes" -eq 1 ] || fail "$boxes boxes"
  [ "$used" -lt 30 ] || fail "the program used $used ticks in 3 s"
  exit 0
}

# The buyer waits for the next lot: the lot running at the login is left to run out. Once the
# price of the next one has fallen below 17.00 on the house's clock (its log shows each step), the
# buyer presses the space bar; the house sells the lot to the demo buyer (101).
after() { tail -n +"$1" "$out/house.log" | grep -qE "$2"; }
logged_in_at=$(wc -l <"$out/house.log")
until_ok 150 after "$logged_in_at" "^clock 1 lot .* winner" || fail "the lot of the login did not end"
lot_ended_at=$(wc -l <"$out/house.log")
until_ok 150 after "$lot_ended_at" "gateway (in|out) ODZ;[^;]*;KVA;1[0-6][0-9]{2};" || fail "no lot ran"
shot 3-falling
[ "$mode" = house-gone ] && house_gone
xdotool windowfocus "$main"
xdotool keydown space
sleep 0.3
xdotool keyup space
sold=
until_ok 50 grep -q "winner 101" "$out/house.log" && sold=1
[ -n "$sold" ] || fail "no lot was sold to the demo buyer"
sleep 0.5
shot 4-sold
kill -0 "$program_pid" || fail "the program ended"
echo "sold: $(grep "winner 101" "$out/house.log" | head -n 1)"
