#!/usr/bin/env bash
# End-to-end check of `zelk --demo` on a virtual X server: the program starts
# its own test server in demo mode and logs in at once, without the login
# dialog; the room tab shows the greeting and the demo users' talk, Ala's
# private greeting opens her window, a typed line comes back from the
# server, and SIGTERM ends zelk and its server normally. A second run without
# --home must leave neither files in the user's home nor its temporary folder.
#   xvfb_demo.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-demo-XXXXXX)
zelk=""
cleanup() {
  [ -n "$zelk" ] && kill "$zelk" 2>/dev/null
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "xvfb_demo: $*"; exit 1
}

mkdir -p "$work/home"
"$build/src/app/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
zelk=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk - Belvane" | head -n 1)
[ -n "$main" ] || fail "the main window did not open"
server=$(pgrep -P "$zelk" -f tavolin-testserver)
[ -n "$server" ] || fail "no test server runs under zelk"
wait_for 300 log_has "wchodzisz do pokoju <b>Demo</b>" || fail "the demo did not log into room Demo by itself"
[ -z "$(xdotool search --onlyvisible --name "Zelk Po" 2>/dev/null)" ] || fail "the login dialog was shown"
wait_for 100 log_has "Ala</font></b>: " || fail "the demo users' talk was not shown"
priv=$(timeout 30 xdotool search --sync --onlyvisible --name "^Ala$" | head -n 1)
[ -n "$priv" ] || fail "Ala's private greeting did not open her window"
[ -s "$work/home/Statystyki.db" ] || fail "the statistics store was not opened in the program folder"

xdotool windowfocus --sync "$main" && xdotool type --delay 20 "linia z demo" && xdotool key --clearmodifiers Return
wait_for 300 log_has "linia z demo" || fail "a typed line did not come back from the server"
# "/at" asks the demo server's web endpoint for the room's users.
xdotool type --delay 20 "/at Demo" && xdotool key --clearmodifiers Return
wait_for 300 log_has "z pokoju <b>DEMO</b> (4)</font>" || fail "the /at answer of the demo server was not shown"

kill -TERM "$zelk"
wait_for 100 gone "$zelk" || fail "zelk did not end on SIGTERM"
wait "$zelk"; status=$?
zelk=""
[ "$status" = 0 ] || fail "zelk ended with status $status on SIGTERM"
wait_for 50 gone "$server" || fail "the test server outlived zelk"
grep -q '"Width"=dword:' "$work/home/zelk.reg" || fail "the window's place was not written on SIGTERM"

# Without --home the demo keeps to a temporary folder.
mkdir -p "$work/tmp" "$work/user" && mkdir -m 700 "$work/run"
HOME="$work/user" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME= XDG_CONFIG_HOME= ZELK_HOME= \
  "$build/src/app/zelk" --demo >"$work/zelk.out" 2>&1 &
zelk=$!
in_demo() { ls "$work"/tmp/zelk-demo-*/LogMain/Demo_*.html >/dev/null 2>&1; }
wait_for 300 in_demo || fail "the second run did not reach room Demo in its temporary folder"
kill -TERM "$zelk"
wait_for 100 gone "$zelk" || fail "zelk did not end on SIGTERM in the second run"
zelk=""
[ -z "$(ls -A "$work/tmp")" ] || fail "the temporary folder was left behind: $(ls -A "$work/tmp")"
[ -z "$(ls -A "$work/user")" ] || fail "the demo wrote into the user's home: $(find "$work/user")"
echo "xvfb_demo: ok"
