#!/usr/bin/env bash
# End-to-end check of a private conversation in `zelk --demo` on a virtual X
# server: zelk-cli, logged into the demo's server as a second user, sends
# "/msg"; a window named after it opens with the message, a line typed into
# its memo reaches zelk-cli, and the conversation's log is written.
#   xvfb_priv.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-priv-XXXXXX)
zelk="" cli="" holder=""
cleanup() {
  for p in $cli $holder $zelk; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "--- zelk-cli"; cat "$work/cli.out" 2>/dev/null
  echo "xvfb_priv: $*"; exit 1
}
log_has() { grep -q "$1" "$work"/home/LogPriv/ola_*.html 2>/dev/null; }
cli_has() { grep -q "$1" "$work/cli.out" 2>/dev/null; }

mkdir -p "$work/home"
printf 'REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\Login]\r\n"User"="tester"\r\n\r\n' >"$work/home/zelk.reg"
"$build/src/app/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
zelk=$!
# The demo logs in by itself.
in_room() { grep -q "wchodzisz do pokoju" "$work"/home/LogMain/Demo_*.html 2>/dev/null; }
wait_for 300 in_room || fail "zelk did not enter room Demo"

server=$(pgrep -P "$zelk" -f tavolin-testserver)
[ -n "$server" ] || fail "no test server runs under zelk"
port=$(demo_server_port "$server")
[ -n "$port" ] || fail "the demo server's port was not found"

start_demo_cli "$port" 300
wait_for 100 cli_has '"event":"OnRoomIn"' || fail "zelk-cli did not enter the room"
echo "/msg tester z konsoli" >"$work/cli.in"

priv=$(timeout 20 xdotool search --sync --onlyvisible --name "^ola$" | head -n 1)
[ -n "$priv" ] || fail "no private window opened for ola"
wait_for 100 log_has "z konsoli" || fail "the private log did not get the message"
xdotool windowactivate --sync "$priv" 2>/dev/null; xdotool windowfocus --sync "$priv"
xdotool type --delay 20 "odpowiedz z okna" && xdotool key --clearmodifiers Return
wait_for 100 cli_has '"Text":"<font color=#000000> odpowiedz z okna</font>","UserFrom":"tester"' ||
  fail "the reply did not reach zelk-cli"
wait_for 100 log_has "odpowiedz z okna" || fail "the private log did not get the reply's echo"

kill -TERM "$zelk"
wait_for 100 bash -c "! kill -0 $zelk 2>/dev/null" || fail "zelk did not end on SIGTERM"
zelk=""
echo "xvfb_priv: ok"
