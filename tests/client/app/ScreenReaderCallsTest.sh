#!/usr/bin/env bash
# A screen reader's calls against the program: under Xvfb, in a D-Bus session of its own with the
# accessibility bus on, GetAll on the application object, on a label and on a filler gets an
# error answer and the program runs on; Get still answers with the value.
# Usage: ScreenReaderCallsTest.sh <remote_buyer>; exits 77 (skipped) while that program is not built.
set -euo pipefail

program=$1
if [ "${2:-}" != inside ]; then
  if [ ! -x "$program" ]; then
    echo "no program at $program: bash scripts/build.sh release remote_buyer"
    exit 77
  fi
  for tool in dbus-run-session xvfb-run gdbus /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/setup.sh"; exit 1; }
  done
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -m 700 "$home/runtime"
  # Nothing of the user's: settings, lock, accessibility bus and display are the test's own.
  export HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/config RB_REGISTRY_FILE=$home/registry.json
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  timeout 120 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program" inside
  exit
fi

fail() {
  echo "FAIL: $*"
  echo "--- the program's output:"
  cat "$HOME/program.log"
  exit 1
}

"$program" >"$HOME/program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

bus() { gdbus call --timeout 5 "$@"; }
a11y=$(bus --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
  sed -e "s/^('//" -e "s/',)$//")

# The program's connection on the accessibility bus, then its objects served.
name=
for _ in $(seq 200); do
  for candidate in $(bus --address "$a11y" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    owner=$(bus --address "$a11y" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$candidate" 2>/dev/null || true)
    [ "$owner" = "(uint32 $pid,)" ] && name=$candidate
  done
  [ -n "$name" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended at its start"
  sleep 0.1
done
[ -n "$name" ] || fail "the program never joined the accessibility bus"

call() {
  local path=$1
  shift
  bus --address "$a11y" --dest "$name" --object-path "$path" --method "$@"
}
root=/org/a11y/atspi/accessible/root
for _ in $(seq 100); do
  call "$root" org.a11y.atspi.Accessible.GetChildren >/dev/null 2>&1 && break
  sleep 0.1
done

# A label and a filler of the program's windows, breadth first.
label=
filler=
queue=("$root")
seen=0
while [ ${#queue[@]} -gt 0 ] && { [ -z "$label" ] || [ -z "$filler" ]; } && [ $seen -lt 500 ]; do
  path=${queue[0]}
  queue=("${queue[@]:1}")
  for child in $(call "$path" org.a11y.atspi.Accessible.GetChildren | grep -o "/org/a11y/atspi/accessible/[0-9]*"); do
    seen=$((seen + 1))
    case "$(call "$child" org.a11y.atspi.Accessible.GetRoleName)" in
      "('label',)") label=${label:-$child} ;;
      "('filler',)") filler=${filler:-$child} ;;
    esac
    queue+=("$child")
  done
done
[ -n "$label" ] && [ -n "$filler" ] || fail "no label and filler among $seen objects"

for path in "$root" "$label" "$filler"; do
  if answer=$(call "$path" org.freedesktop.DBus.Properties.GetAll org.a11y.atspi.Accessible 2>&1); then
    fail "GetAll on $path answered $answer"
  fi
  case "$answer" in
    *NoReply* | *Disconnected*) fail "GetAll on $path got no answer: $answer" ;;
  esac
  kill -0 "$pid" 2>/dev/null || fail "the program ended after GetAll on $path"
  call "$path" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name >/dev/null ||
    fail "Get on $path after GetAll"
  echo "GetAll on $path: $answer"
done
[ "$(call "$root" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name)" = "(<'remote_buyer'>,)" ] ||
  fail "the application object's name"
echo "the program runs on"
