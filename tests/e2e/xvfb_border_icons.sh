#!/usr/bin/env bash
# The window-manager side of the tool windows' border icons: the Qt tests
# BorderIcons.* on a real X server under openbox, where they read back the
# window types, Motif hints, states and the actions openbox allows.
#   xvfb_border_icons.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
wm=$!
# The tests wait for openbox to announce itself and fail without it.
ZELK_EXPECT_WM=Openbox QT_QPA_PLATFORM=xcb "$build/tests/zelk_ui_tests" --gtest_filter='BorderIcons.*'
