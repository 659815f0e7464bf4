#!/usr/bin/env bash
# End-to-end check of zelk on Wayland: a headless weston compositor, zelk on
# Qt's wayland platform (no X server in reach, and no fallback: Qt stops when
# the compositor cannot be reached), `--demo` logging into the demo server's
# room at once. The demo users' talk must reach the room's log file, and
# SIGTERM must end zelk normally.
#   weston_demo.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d /tmp/zelk-e2e-weston-XXXXXX)
weston_pid=""
zelk=""
cleanup() {
  [ -n "$zelk" ] && kill "$zelk" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- weston"; cat "$work/weston.out" 2>/dev/null
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "weston_demo: $*"; exit 1
}

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
unset DISPLAY
socket=wayland-zelk-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1280 --height=800 \
  >"$work/weston.out" 2>&1 &
weston_pid=$!
wait_for 100 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not open its socket"

mkdir -p "$work/home"
WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$build/src/app/zelk" --demo --home "$work/home" \
  >"$work/zelk.out" 2>&1 &
zelk=$!
wait_for 300 log_has "wchodzisz do pokoju <b>Demo</b>" || fail "zelk did not log into the demo room"
wait_for 100 log_has "Ala</font></b>: " || fail "the demo users' talk did not reach the room log"
gone "$zelk" && fail "zelk ended by itself"

kill -TERM "$zelk"
wait_for 100 gone "$zelk" || fail "zelk did not end on SIGTERM"
wait "$zelk"; status=$?
zelk=""
[ "$status" = 0 ] || fail "zelk ended with status $status on SIGTERM"
grep -q '"Width"=dword:' "$work/home/zelk.reg" || fail "the window's settings were not written"
echo "weston_demo: ok"
