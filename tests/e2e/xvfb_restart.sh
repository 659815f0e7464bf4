#!/usr/bin/env bash
# End-to-end check under a window manager that draws frames (openbox): a
# restart with the same --home puts the main window exactly where the run
# before left it, and what is stored does not move from run to run.
#   xvfb_restart.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-restart-XXXXXX)
zelk=""
wm=""
cleanup() {
  [ -n "$zelk" ] && kill "$zelk" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "xvfb_restart: $*"; exit 1
}
stored() { grep -E '^"(Left|Top|Width|Height)"=' "$work/home/zelk.reg" | tr '\n' ' '; }

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
mkdir -p "$work/home"
places=()
values=()
for run in 1 2 3; do
  "$build/src/app/zelk" --home "$work/home" >"$work/zelk.out" 2>&1 &
  zelk=$!
  main=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk - Belvane" | head -n 1)
  [ -n "$main" ] || fail "run $run: the main window did not open"
  sleep 1  # the window manager settles the frame
  places+=("$(xdotool getwindowgeometry "$main" | tr -s ' \n' ' ')")
  if [ "$run" = 1 ]; then
    # Somewhere the window manager would not choose by itself.
    xdotool windowmove --sync "$main" 137 211
    sleep 0.5
    places[0]="$(xdotool getwindowgeometry "$main" | tr -s ' \n' ' ')"
  fi
  kill -TERM "$zelk"
  for _ in $(seq 100); do gone "$zelk" && break; sleep 0.1; done
  gone "$zelk" || fail "run $run: zelk did not end on SIGTERM"
  wait "$zelk"
  zelk=""
  values+=("$(stored)")
done
echo "places: ${places[*]}"
echo "stored: ${values[*]}"
[ -n "${values[0]}" ] || fail "the window's place was not stored"
[ "${places[1]}" = "${places[0]}" ] || fail "the first restart moved the window: ${places[0]} -> ${places[1]}"
[ "${places[2]}" = "${places[0]}" ] || fail "the second restart moved the window: ${places[0]} -> ${places[2]}"
[ "${values[1]}" = "${values[0]}" ] && [ "${values[2]}" = "${values[0]}" ] || fail "the stored place crept: ${values[*]}"
echo "xvfb_restart: ok"
