#!/usr/bin/env bash
# End-to-end check of the find bar and the unread line in `zelk --demo` under
# openbox, driven with xdotool, zelk-cli logged into the demo's room as "ola":
#   - Ctrl+Shift+F opens the find bar, typing selects the first match, Tab to
#     "Podświetl wszystkie" and Space paints every match, Escape closes it;
#   - lines written while the demo's private window is active get the red
#     unread line above them in the room's view;
#   - with the room's view scrolled back, new lines show the indicator.
# Screenshots stay in the work folder with ZELK_E2E_KEEP=1.
#   xvfb_findbar.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zelk-e2e-findbar-XXXXXX)
zelk="" cli="" holder="" wm=""
cleanup() {
  for p in $cli $holder $zelk $wm; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "--- zelk-cli"; tail -n 20 "$work/cli.out" 2>/dev/null
  echo "xvfb_findbar: $*"; exit 1
}
cli_has() { grep -q "$1" "$work/cli.out" 2>/dev/null; }
shot() { import -window "$main" "$work/$1.png" 2>/dev/null; }
count_color() { convert "$work/$1.png" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:; }
focus_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null; xdotool windowfocus --sync "$main"; sleep 0.3
}
say() {  # say TEXT: ola writes a line and zelk logs it
  echo "$1" >"$work/cli.in"
  wait_for 100 log_has "$1" || fail "the line \"$1\" did not arrive"
}

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
mkdir -p "$work/home"
printf 'REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\Login]\r\n"User"="tester"\r\n\r\n' >"$work/home/zelk.reg"
"$build/src/app/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
zelk=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk - Belvane" | head -n 1)
[ -n "$main" ] || fail "the main window did not open"
wait_for 300 log_has "wchodzisz do pokoju" || fail "zelk did not enter room Demo"
server=$(pgrep -P "$zelk" -f tavolin-testserver)
[ -n "$server" ] || fail "no test server runs under zelk"
port=$(demo_server_port "$server")
[ -n "$port" ] || fail "the demo server's port was not found"
start_demo_cli "$port" 600
wait_for 100 cli_has '"event":"OnRoomIn"' || fail "zelk-cli did not enter the room"
sleep 1
focus_main
say "kot pierwszy"
say "pies"
say "Kot drugi"
sleep 0.5

# Find: the bar opens, "kot" selects the first match; highlight all paints
# the other one in the find colour (#FFDC5A).
shot find0
xdotool key --clearmodifiers ctrl+shift+f
sleep 0.3
xdotool type --delay 30 "kot"
sleep 0.5; shot find1
xdotool key --clearmodifiers Tab space
sleep 0.5; shot find2
xdotool key --clearmodifiers Escape
sleep 0.5; shot find3
opened=$(compare -metric AE "$work/find0.png" "$work/find1.png" null: 2>&1)
all1=$(count_color find1 "#FFDC5A") all2=$(count_color find2 "#FFDC5A") all3=$(count_color find3 "#FFDC5A")
echo "find bar: $(echo "${opened%% *}") pixels changed on open; find-colour pixels: $all1 -> $all2 (highlight all) -> $all3 (closed)"
[ "${opened%% *}" -gt 2000 ] || fail "Ctrl+Shift+F did not open the find bar"
[ "$all2" -gt $((all1 + 50)) ] || fail "highlight all painted nothing"
[ "$all3" -lt 10 ] || fail "the highlights stayed after Escape"

# Unread line: lines written while the private window is active.
priv=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ala$" | head -n 1)
[ -n "$priv" ] || fail "the demo's private window did not open"
red0=$(count_color find3 "#DC2828")
xdotool windowactivate --sync "$priv" 2>/dev/null; xdotool windowfocus --sync "$priv"; sleep 0.5
say "pod kreska"
focus_main
sleep 0.5; shot marker
red=$(count_color marker "#DC2828")
echo "unread line pixels: $red0 -> $red"
[ "$red" -gt $((red0 + 100)) ] || fail "no unread line above the line written while away"

# Indicator: scrolled back to the top, new lines are counted.
# The demo server passes about a line a second; more than two screens, so
# that a reader at the top is not followed to the end. A low window needs
# fewer lines for that.
xdotool windowsize --sync "$main" 640 380 2>/dev/null || xdotool windowsize "$main" 640 380
for i in $(seq 1 14); do echo "wypelniacz $i" >"$work/cli.in"; done
wait_for 400 log_has "wypelniacz 14" || fail "the filler lines did not arrive"
sleep 0.5
xdotool mousemove --window "$main" 250 250 click 1
xdotool key --clearmodifiers Home
sleep 0.3
shot back0
say "nowa raz"
say "nowa dwa"
sleep 0.5; shot back1
blue0=$(count_color back0 "#3A6EA5") blue1=$(count_color back1 "#3A6EA5")
echo "indicator pixels: $blue0 -> $blue1"
[ "$blue1" -gt $((blue0 + 200)) ] || fail "no new-lines indicator while scrolled back"
echo "xvfb_findbar: ok"
