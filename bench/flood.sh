#!/bin/sh
# Runs the chat flood harness (bench/flood.py): Zelk alone, or side by side
# with HexChat and Konversation when they are installed here. Nothing is
# installed by this script; the harness prints the apt-get line for a peer
# that is missing. Run from anywhere after building; extra arguments go to
# the harness (e.g. --repeat 3 --lines 10000 --modes fast).
#   ZELK_BIN   the zelk binary (default: <project>/build/src/app/zelk)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
: "${ZELK_BIN:=$root/build/src/app/zelk}"
export ZELK_BIN
if [ ! -x "$ZELK_BIN" ]; then
  echo "flood.sh: $ZELK_BIN not found; build the project first" >&2
  exit 1
fi
clients=zelk
for peer in hexchat konversation; do
  if command -v "$peer" >/dev/null 2>&1; then clients="$clients,$peer"; fi
done
cd "$root"
exec python3 "$here/flood.py" --clients "$clients" "$@"
