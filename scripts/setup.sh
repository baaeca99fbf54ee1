#!/usr/bin/env bash
# Installs every Debian package the project needs that is not there yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  zlib1g-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14 ccache
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc tdsodbc postgresql
  xvfb xauth fonts-liberation2 valgrind xdotool imagemagick libxtst-dev
  dbus-daemon at-spi2-core libglib2.0-bin
  qt6-webengine-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
