#!/usr/bin/env bash
# End-to-end check of the chat window's helpers in `zelk --demo` under
# openbox, driven as a user would with xdotool, with zelk-cli logged into the
# demo's room as a second user "ola":
#   - a line of ola's naming the user is drawn on the marked background and,
#     while another window is active, raises a desktop notification (seen on
#     a private session bus, when dbus-run-session and dbus-monitor exist);
#   - "ol" + Tab completes ola's nick with ": " (what zelk-cli receives);
#   - a misspelt word in the input line is underlined in red (with the Polish
#     dictionary installed), a correct one is not;
#   - Ctrl++ makes the chat text larger and Ctrl+0 puts it back;
#   - a second run with the same folder shows today's lines in grey first.
# Screenshots stay in the work folder with ZELK_E2E_KEEP=1.
#   xvfb_features.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ZELK_E2E_INNER:-}" ]; then
  ZELK_E2E_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

if [ -z "${ZELK_E2E_DBUS:-}" ] && command -v dbus-run-session >/dev/null && command -v dbus-monitor >/dev/null; then
  ZELK_E2E_DBUS=1 exec dbus-run-session -- "$0" "$@" 2>/dev/null
fi

work=$(mktemp -d /tmp/zelk-e2e-features-XXXXXX)
zelk="" cli="" holder="" wm="" monitor=""
cleanup() {
  for p in $cli $holder $zelk $wm $monitor; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${ZELK_E2E_KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "--- zelk"; cat "$work/zelk.out" 2>/dev/null
  echo "--- zelk-cli"; tail -n 20 "$work/cli.out" 2>/dev/null
  echo "xvfb_features: $*"; exit 1
}
cli_has() { grep -q "$1" "$work/cli.out" 2>/dev/null; }
# Pixels of one exact colour in a screenshot of the main window.
shot() { import -window "$main" "$work/$1.png" 2>/dev/null; }
count_color() { convert "$work/$1.png" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:; }
# Reddish pixels (the spelling underline is thin, so smoothing makes it pink).
count_red() {
  convert "$work/$1.png" -fx '(r>0.8 && r-g>0.2 && r-b>0.2) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}
focus_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null; xdotool windowfocus --sync "$main"; sleep 0.3
}
start_zelk() {
  "$build/src/app/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
  zelk=$!
  main=$(timeout 30 xdotool search --sync --onlyvisible --name "Zelk - Belvane" | head -n 1)
  [ -n "$main" ] || fail "the main window did not open"
}
stop_zelk() {
  kill -TERM "$zelk"
  wait_for 100 bash -c "! kill -0 $zelk 2>/dev/null" || fail "zelk did not end on SIGTERM"
  wait "$zelk" 2>/dev/null
  zelk=""
}

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
mkdir -p "$work/home"
# Notifications on, as for private messages.
printf 'REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\Login]\r\n"User"="tester"\r\n\r\n[SOFTWARE\\Zelk\\Private]\r\n"Powiadomienia"=dword:00000001\r\n\r\n' >"$work/home/zelk.reg"
if [ -n "${ZELK_E2E_DBUS:-}" ]; then
  dbus-monitor "interface=org.freedesktop.Notifications" >"$work/notify.txt" 2>/dev/null &
  monitor=$!
fi
start_zelk
wait_for 300 log_has "wchodzisz do pokoju" || fail "zelk did not enter room Demo"
server=$(pgrep -P "$zelk" -f tavolin-testserver)
[ -n "$server" ] || fail "no test server runs under zelk"
port=$(demo_server_port "$server")
[ -n "$port" ] || fail "the demo server's port was not found"

start_demo_cli "$port" 600
wait_for 100 cli_has '"event":"OnRoomIn"' || fail "zelk-cli did not enter the room"
sleep 1  # zelk lists ola
sleep 1
focus_main
shot start

# Own nick: a line naming "tester" gets the marked background (#FFE9A8).
before=$(count_color start "#FFE9A8")
echo "czy TESTER tu jest?" >"$work/cli.in"
wait_for 100 log_has "TESTER tu jest" || fail "the line naming the user did not arrive"
sleep 1
shot named
after=$(count_color named "#FFE9A8")
echo "marked background pixels: $before -> $after"
[ "$after" -gt $((before + 200)) ] || fail "the line naming the user is not marked ($before -> $after)"

# The same while the demo's private window is the active one: a notification
# titled with the room.
if [ -n "$monitor" ]; then
  priv=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ala$" | head -n 1)
  [ -n "$priv" ] || fail "the demo's private window did not open"
  xdotool windowactivate --sync "$priv" 2>/dev/null; xdotool windowfocus --sync "$priv"; sleep 0.5
  echo "tester, a teraz?" >"$work/cli.in"
  notified() { grep -A4 'member=Notify' "$work/notify.txt" | grep -q 'string "Demo"'; }
  wait_for 100 notified || fail "no desktop notification for the line naming the user"
  # The monitor may write the body a moment after the title.
  has_text() { grep -A5 'member=Notify' "$work/notify.txt" | grep -q 'a teraz?'; }
  wait_for 20 has_text || fail "the notification lacks the line's text"
  echo "notification: titled \"Demo\" with the line's text"
else
  echo "notification: skipped, no dbus-run-session"
fi

# Nick completion: "ol" + Tab in the room's input line.
focus_main
xdotool type --delay 30 "ol"
xdotool key --clearmodifiers Tab
xdotool type --delay 30 "witaj"
xdotool key --clearmodifiers Return
wait_for 100 cli_has 'ola: witaj' || fail "Tab did not complete the nick (zelk-cli got no \"ola: witaj\")"
echo "completion: zelk-cli got \"ola: witaj\""

# Spelling: the misspelt word is underlined, the correct one is not.
if [ -e /usr/share/hunspell/pl_PL.dic ]; then
  focus_main
  good="kot pies dom" bad="kkotta ppiess ddomm"
  xdotool type --delay 30 "$good"
  sleep 0.5; shot spell_ok
  # Not Ctrl+A to clear the line: that is the away key.
  for _ in $(seq ${#good}); do xdotool key --clearmodifiers BackSpace; done
  xdotool type --delay 30 "$bad"
  sleep 0.5; shot spell_bad
  for _ in $(seq ${#bad}); do xdotool key --clearmodifiers BackSpace; done
  ok=$(count_red spell_ok) wrong=$(count_red spell_bad)
  echo "red pixels: correct words $ok, misspelt words $wrong"
  [ "$wrong" -gt $((ok + 30)) ] || fail "the misspelt words are not underlined ($ok -> $wrong)"
else
  echo "spelling: skipped, hunspell-pl is not installed"
fi

# Zoom: Ctrl++ three times makes the text take more room; Ctrl+0 restores.
focus_main
shot zoom0
xdotool key --clearmodifiers ctrl+plus ctrl+plus ctrl+plus
sleep 0.7; shot zoom1
xdotool key --clearmodifiers ctrl+0
sleep 0.7; shot zoom2
dark() { convert "$work/$1.png" -colorspace Gray -threshold 50% -negate -format '%[fx:int(mean*w*h+0.5)]' info:; }
d0=$(dark zoom0) d1=$(dark zoom1) d2=$(dark zoom2)
echo "dark pixels: 100% $d0, zoomed $d1, back $d2"
# Larger letters have thicker strokes: more dark pixels, though fewer lines fit.
changed=$(compare -metric AE "$work/zoom0.png" "$work/zoom1.png" null: 2>&1)
restored=$(compare -metric AE "$work/zoom0.png" "$work/zoom2.png" null: 2>&1)
echo "pixels changed by Ctrl++: ${changed%% *}, left changed after Ctrl+0: ${restored%% *}"
[ "${changed%% *}" -gt 2000 ] && [ "$d1" -gt "$d0" ] || fail "Ctrl++ did not enlarge the text ($d0 -> $d1)"
[ "${restored%% *}" -lt 50 ] || fail "Ctrl+0 did not restore the view (${restored%% *} pixels differ)"

# Today's lines: a second run shows the room's lines from the log in grey.
stop_zelk
start_zelk
wait_for 300 bash -c "[ \$(grep -c 'wchodzisz do pokoju' $work/home/LogMain/Demo_*.html) -ge 2 ]" ||
  fail "the second run did not enter room Demo"
sleep 1
focus_main
# To the top of the room's view, where today's lines begin.
xdotool mousemove --window "$main" 250 250 click 1
xdotool key --clearmodifiers Home
sleep 0.5
shot again
grey0=$(count_color start "#8C8C8C") grey=$(count_color again "#8C8C8C")
echo "grey pixels: first run $grey0, after the restart $grey"
[ "$grey" -gt $((grey0 + 300)) ] || fail "today's lines are not shown in grey after the restart"
stop_zelk
echo "xvfb_features: ok"
