#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs
# from it: the desktop entry (desktop-file-validate), the icon in the hicolor
# theme (scalable SVG and each PNG at its folder's size), the AppStream
# metadata (appstreamcli, without the network), the manual pages (groff
# without warnings), and that the installed programs answer --version and
# --help and find their data and the demo server where they were installed.
#   check_install.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/zelk-install-XXXXXX)
zelk=""
cleanup() {
  [ -n "$zelk" ] && kill "$zelk" 2>/dev/null
  wait 2>/dev/null
  [ -n "${ZELK_TEST_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_install: $*"; exit 1; }

prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1 || { cat "$work/install.out"; fail "cmake --install failed"; }

id=org.zelk.Zelk
for f in bin/zelk bin/zelk-cli libexec/zelk/tavolin-testserver; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/zelk/Images/logomain.png share/zelk/Images/klasyczne/oczko.gif share/zelk/Sounds/hello.wav \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/zelk.1.gz share/man/man1/zelk-cli.1.gz share/icons/hicolor/scalable/apps/$id.svg; do
  [ -s "$prefix/$f" ] || fail "$f is missing or empty"
done

# The desktop entry: valid, its programs installed, its icon in the theme.
desktop="$prefix/share/applications/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate warns: $out"
grep -q '^Categories=.*Chat;' "$desktop" || fail "the desktop entry is not in the Chat category"
while read -r program; do
  [ -x "$prefix/bin/$program" ] || fail "the desktop entry runs $program, which is not installed"
done < <(sed -n 's/^\(Try\)\?Exec=\([^ ]*\).*/\2/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "the desktop entry's icon is \"$icon\""

# Every PNG is a PNG of its folder's size, and the usual sizes are there.
python3 - "$prefix/share/icons/hicolor" "$id" <<'PY' || fail "icon theme check failed"
import struct, sys, os, xml.etree.ElementTree as ET
base, name = sys.argv[1], sys.argv[2]
ET.parse(os.path.join(base, "scalable", "apps", name + ".svg"))
for size in (16, 24, 32, 48, 64, 128, 256):
    path = os.path.join(base, "%dx%d" % (size, size), "apps", name + ".png")
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    w, h, depth, kind = struct.unpack(">IIBB", data[16:26])
    assert (w, h) == (size, size), "%s is %dx%d" % (path, w, h)
    assert kind == 6, path + " has no alpha channel"
PY

# AppStream: the file alone, and the whole tree (it finds the desktop entry
# and the icon the metadata names).
out=$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $out"
out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
grep -q '<screenshot' "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata has no screenshot"
grep -q '<release version="'"$("$prefix/bin/zelk-cli" --version | sed 's/^Zelk //')"'"' \
  "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata has no release notes for this version"

# Manual pages: groff reads them without a warning, and each names its program.
for page in zelk zelk-cli; do
  out=$(zcat "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$out" ] || fail "$page.1: $out"
  zcat "$prefix/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 2>/dev/null | grep -q "^ *$page - " ||
    fail "$page.1 has no NAME line for $page"
done

# The installed programs answer without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/zelk" --version 2>/dev/null)
[ "$version" = "Zelk 3.0.0.96" ] || fail "zelk --version says \"$version\""
[ "$("$prefix/bin/zelk-cli" --version)" = "Zelk 3.0.0.96" ] || fail "zelk-cli --version differs"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/zelk" --help 2>/dev/null)
# Qt's own options (--platform, --qwindowgeometry) are listed with ours.
for option in --home --demo --help-all --version --platform --qwindowgeometry; do
  grep -q -- "$option" <<<"$help" || fail "zelk --help does not list $option: $help"
done
QT_QPA_PLATFORM=offscreen "$prefix/bin/zelk" --no-such-option >/dev/null 2>"$work/unknown.err"
status=$?
[ "$status" = 1 ] && grep -q "no-such-option" "$work/unknown.err" ||
  fail "an unknown option ended with status $status: $(cat "$work/unknown.err")"

# The installed demo: its server from libexec, the data from share/zelk, and
# the demo room's talk in the log, without touching the dialog.
mkdir -p "$work/home"
QT_QPA_PLATFORM=offscreen "$prefix/bin/zelk" --demo --home "$work/home" >"$work/zelk.out" 2>&1 &
zelk=$!
logged=""
for _ in $(seq 300); do
  if grep -q "Ala</font></b>: " "$work"/home/LogMain/Demo_*.html 2>/dev/null; then logged=1; break; fi
  sleep 0.1
done
[ -n "$logged" ] || { cat "$work/zelk.out"; fail "the installed zelk --demo did not log into the demo room"; }
[ -s "$work/home/Images/klasyczne/oczko.gif" ] || fail "the installed pictures were not copied into the program folder"
kill -TERM "$zelk"; wait "$zelk"; status=$?; zelk=""
[ "$status" = 0 ] || fail "zelk ended with status $status on SIGTERM"
echo "check_install: ok"
