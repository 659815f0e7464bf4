#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test, fuzz and run.
# Skips the work when everything is already there; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  clang libclang-rt-14-dev llvm
  dante-server
  traceroute iproute2
  libspeechd-dev speech-dispatcher dbus dbus-daemon
  qt6-base-dev libgl-dev xvfb xauth xdotool fonts-dejavu-core
  qt6-translations-l10n openbox
  iproute2 procps
  locales tzdata
  python3 qt6-multimedia-dev
  desktop-file-utils appstream groff-base dpkg-dev file
  weston qt6-wayland
  libxcb1-dev
  libhunspell-dev hunspell-pl imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
