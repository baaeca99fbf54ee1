#!/usr/bin/env bash
# The program's weight: the real program logged in at the house process with one clock, under the
# X display this runs on; once the clock has run for a while, its resident set from /proc. Prints
# the "figure" line and the "target" line: at most 75 MB.
#   ResidentLoggedIn.sh <auction_house> <remote_buyer> <buyers.json>
set -euo pipefail
house=$1 program=$2 buyers=$3
limit_mb=75
out=$(mktemp -d)
fail() {
  echo "resident: $*" >&2
  echo "target resident.logged_in_mb value=none limit=$limit_mb holds=no"
  exit 1
}
# shellcheck source=../../tests/support/DemoLogin.sh
source "$(dirname "$0")/../../tests/support/DemoLogin.sh"

demo_start_house
trap 'demo_stop; rm -rf "$out"' EXIT
demo_log_in
until_ok 100 xdotool search --onlyvisible --name "^Criee de Ostrevan" || fail "no main window"
# The clock runs its lot for a while: what the program holds then, not just after the login.
sleep 3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status")
mb=$(awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}')
echo "figure resident.logged_in rss_mb=$mb peak_mb=$(awk -v kb="$hwm" 'BEGIN {printf "%.1f", kb / 1024}') clocks=1"
echo "target resident.logged_in_mb value=$mb limit=$limit_mb holds=$(awk -v mb="$mb" -v l="$limit_mb" 'BEGIN {print (mb <= l) ? "yes" : "no"}')"
