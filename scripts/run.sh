#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop client; arguments
# go to it (e.g. --demo, --home DIR). Without a display it runs on a virtual
# X server (xvfb-run), so the command works on a headless machine too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${ZELK_JOBS:-2}" --target zelk
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a ./build/src/app/zelk "$@"
fi
exec ./build/src/app/zelk "$@"
