#!/usr/bin/env bash
# End-to-end check of the real zelk on a virtual X server: with a prepared
# settings file, Ctrl+L opens the login dialog, Enter logs in, a second user
# says a line, and the line must reach the room's log file.
#   xvfb_login.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "xvfb_login: $*"; exit 1; }

"$build/testserver/tavolin-testserver" --port 0 --bind 127.0.0.1 >"$work/server.out" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "test server did not start"

mkdir -p "$work/home"
printf 'REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\Login]\r\n"User"="xtester"\r\n"RoomName"="Kuchnia"\r\n"Server"="127.0.0.1"\r\n"Port"="%s"\r\n\r\n[SOFTWARE\\Zelk\\General]\r\n"ZapisujLogi"=dword:00000001\r\n' "$port" >"$work/home/zelk.reg"

"$build/src/app/zelk" --home "$work/home" >"$work/zelk.out" 2>&1 &
pids+=($!)
main=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk - Belvane" | head -n 1)
[ -n "$main" ] || fail "main window did not appear"
xdotool windowfocus --sync "$main" && xdotool key --clearmodifiers ctrl+l
login=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk Po" | head -n 1)
[ -n "$login" ] || fail "login dialog did not open on Ctrl+L"
xdotool windowfocus --sync "$login" && xdotool key --clearmodifiers Return

# The peer waits until it is in the room, then says its line.
mkfifo "$work/peer.in"
"$build/src/app/zelk-cli" --host 127.0.0.1 --port "$port" --nick peer --room Kuchnia <"$work/peer.in" >"$work/peer.out" 2>&1 &
pids+=($!)
exec 3>"$work/peer.in"
log=""
for _ in $(seq 300); do
  if grep -q 'xtester' "$work/peer.out" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
echo "witaj z xvfb" >&3
for _ in $(seq 300); do
  log=$(ls "$work/home/LogMain/"Kuchnia_*.html 2>/dev/null | head -n 1)
  if [ -n "$log" ] && grep -q "witaj z xvfb" "$log"; then
    echo "xvfb_login: ok ($(basename "$log"))"
    exit 0
  fi
  sleep 0.1
done
echo "--- zelk"; cat "$work/zelk.out"; echo "--- peer"; cat "$work/peer.out"
fail "the line did not reach the room log"
