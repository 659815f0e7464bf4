#!/usr/bin/env bash
# Installs what is missing, builds and starts the client; arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${ZELK_JOBS:-2}" --target zelk-cli
if [ $# -eq 0 ]; then set -- --help; fi
exec ./build/src/app/zelk-cli "$@"
