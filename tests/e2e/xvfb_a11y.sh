#!/usr/bin/env bash
# End-to-end check of what a screen reader reads of `zelk --demo`, over a real
# accessibility bus: a private D-Bus session and the AT-SPI bus on a virtual
# X server, the program with Qt's AT-SPI bridge on, and a reader
# (xvfb_a11y_read.py, libatspi through PyGObject) that reads a room line, a
# private line, the user list and every button's name, and hears the
# announcement of a new line. Exits 77 (skipped) only when the session or
# the accessibility bus cannot start.
#   xvfb_a11y.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
skip() { echo "xvfb_a11y: skipped: $*"; exit 77; }
# The system's Python: the binding comes from Debian's python3-gi.
py=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${ZELK_E2E_INNER:-}" ]; then
  command -v dbus-run-session >/dev/null || skip "dbus-run-session is missing"
  [ -x "$launcher" ] || skip "at-spi2-core is missing"
  # The reader is the test itself: without it the check fails, not skips.
  "$py" -c "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi" 2>/dev/null || {
    echo "xvfb_a11y: python3-gi and gir1.2-atspi-2.0 are needed (scripts/install-deps.sh)"
    exit 1
  }
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-a11y-XXXXXX)
zelk="" bus=""
cleanup() {
  for p in $zelk $bus; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "xvfb_a11y: $*"; exit 1
}
bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# The accessibility bus of this session only: D-Bus starts it when first
# asked, where at-spi2-core installed its service file; else it is started here.
if ! bus_up; then
  "$launcher" --launch-immediately >"$work/bus.out" 2>&1 &
  bus=$!
  wait_for 50 bus_up || skip "the AT-SPI bus did not start: $(cat "$work/bus.out")"
fi

mkdir -p "$work/home"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$build/src/app/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
zelk=$!
in_room() { grep -q "wchodzisz do pokoju" "$work"/home/LogMain/Demo_*.html 2>/dev/null; }
wait_for 300 in_room || fail "zelk did not enter room Demo"
priv=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ala$" | head -n 1)
[ -n "$priv" ] || fail "Ala's private greeting did not open her window"
main=$(xdotool search --onlyvisible --name "Zelk - Belvane" | head -n 1)
[ -n "$main" ] || fail "the main window is not shown"

# The reader types its own line into the main window ($main) to hear it announced.
ZELK_A11Y_MAIN_WINDOW="$main" timeout 30 "$py" "$here/xvfb_a11y_read.py" --pid "$zelk" \
  --room-line "Napisz co" --private-line "tu Ala. Odpisz mi" --typed "linia dla czytnika" ||
  fail "the screen reader's reading failed"

kill -TERM "$zelk"
wait_for 100 bash -c "! kill -0 $zelk 2>/dev/null" || fail "zelk did not end on SIGTERM"
zelk=""
echo "xvfb_a11y: ok"
