#!/usr/bin/python3
"""Reads a running zelk the way a screen reader does, through libatspi.

Finds the program on the accessibility bus by its process id and then:
  * in the main window, the chat view holding --room-line: its line, word and
    character at that place, the look of that character, and a selection set
    and read back through the text interface;
  * in Ala's private window, the chat view holding --private-line;
  * the user list's entries (nick and function);
  * every button's name, check boxes and radio buttons included (an empty
    one fails);
  * types --typed into the main window (ZELK_A11Y_MAIN_WINDOW, an X window
    id) and waits for the room view's "object:text-changed:insert" carrying
    it, the event a reader speaks new chat lines from.
Prints what it read; exits 1 on the first thing missing.
"""
import argparse
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Qt gives a checkable tool button (bold, italic, colour style) the role of a
# check box or radio button: those are buttons to the user as well.
BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.PUSH_BUTTON_MENU,
                Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON}
LIST_ITEM_ROLES = {Atspi.Role.LIST_ITEM, Atspi.Role.TABLE_CELL}


def fail(message):
    print("a11y_read: " + message, flush=True)
    sys.exit(1)


def find_app(pid, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                continue
        time.sleep(0.2)
    return None


def walk(node, depth=0, limit=[20000]):
    """Every object under node, depth first, with its depth."""
    if node is None or limit[0] <= 0 or depth > 60:
        return
    limit[0] -= 1
    yield node, depth
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from walk(child, depth + 1, limit)


def text_of(obj):
    try:
        if "Text" not in obj.get_interfaces():
            return None
        return Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))
    except GLib.Error:
        return None


def window_named(app, pattern):
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and pattern(w.get_name() or ""):
            return w
    return None


def view_holding(window, line):
    for obj, _ in walk(window, limit=[20000]):
        if obj.get_role() != Atspi.Role.TEXT:
            continue
        text = text_of(obj)
        if text and line in text:
            return obj, text
    return None, None


def read_like_a_reader(label, view, text, line):
    offset = text.index(line)
    count = Atspi.Text.get_character_count(view)
    # GetTextAtOffset, as Orca asks (Qt's bridge has no GetStringAtOffset).
    got = Atspi.Text.get_text_at_offset(view, offset, Atspi.TextBoundaryType.LINE_START)
    word = Atspi.Text.get_text_at_offset(view, offset, Atspi.TextBoundaryType.WORD_START)
    char = Atspi.Text.get_text_at_offset(view, offset, Atspi.TextBoundaryType.CHAR)
    before = Atspi.Text.get_text_before_offset(view, offset, Atspi.TextBoundaryType.LINE_START)
    attrs = Atspi.Text.get_attribute_run(view, offset, False)
    print(f"{label}: role={view.get_role_name()} characters={count}")
    print(f"{label}: line at {offset} [{got.start_offset},{got.end_offset}): {got.content!r}")
    print(f"{label}: word at {offset} [{word.start_offset},{word.end_offset}): {word.content!r}")
    print(f"{label}: character at {offset}: {char.content!r}")
    print(f"{label}: line before [{before.start_offset},{before.end_offset}): {before.content!r}")
    print(f"{label}: look of the run around {offset}: {dict(attrs[0]) if attrs else attrs}")
    if line not in got.content:
        fail(f"{label}: the line at offset {offset} is {got.content!r}, without {line!r}")
    if got.content != text[got.start_offset:got.end_offset]:
        fail(f"{label}: the line's offsets do not match the text")
    if not word.content.strip() or not line.startswith(word.content.strip()):
        fail(f"{label}: the word at the line's start is {word.content!r}")
    if char.content != line[0]:
        fail(f"{label}: the character at {offset} is {char.content!r}")
    if before.end_offset != got.start_offset or before.content != text[before.start_offset:before.end_offset]:
        fail(f"{label}: the line before does not end where the line starts")
    # Where the line's first character is drawn, and what is under that point
    # (a magnifier and a reader's mouse review ask these).
    box = Atspi.Text.get_character_extents(view, offset, Atspi.CoordType.SCREEN)
    print(f"{label}: character {offset} drawn at ({box.x},{box.y}) {box.width}x{box.height}")
    if box.width <= 0 or box.height <= 0:
        fail(f"{label}: the first character of the line has no place on screen")
    under = Atspi.Text.get_offset_at_point(view, box.x + box.width // 2, box.y + box.height // 2,
                                           Atspi.CoordType.SCREEN)
    if under != offset:
        fail(f"{label}: the point in the middle of character {offset} reads back as offset {under}")
    # A selection set by a reader is the view's own and reads back the same.
    end = offset + len(line)
    Atspi.Text.set_selection(view, 0, offset, end) or Atspi.Text.add_selection(view, offset, end)
    if Atspi.Text.get_n_selections(view) != 1:
        fail(f"{label}: the selection set through the text interface was not taken")
    sel = Atspi.Text.get_selection(view, 0)
    print(f"{label}: selection [{sel.start_offset},{sel.end_offset}), caret at {Atspi.Text.get_caret_offset(view)}")
    if (sel.start_offset, sel.end_offset) != (offset, end):
        fail(f"{label}: the selection reads back as [{sel.start_offset},{sel.end_offset})")
    Atspi.Text.remove_selection(view, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--room-line", required=True)
    parser.add_argument("--private-line", required=True)
    parser.add_argument("--typed", required=True)
    args = parser.parse_args()

    Atspi.init()
    app = find_app(args.pid)
    if app is None:
        fail(f"process {args.pid} is not on the accessibility bus")
    print(f"application: {app.get_name()!r}, windows: {[app.get_child_at_index(i).get_name() for i in range(app.get_child_count())]}")

    main_window = window_named(app, lambda n: n.startswith("Zelk"))
    if main_window is None:
        fail("no main window on the bus")
    room, room_text = view_holding(main_window, args.room_line)
    if room is None:
        fail(f"no text in the main window holds {args.room_line!r}")
    read_like_a_reader("room", room, room_text, args.room_line)

    private = window_named(app, lambda n: n == "Ala")
    if private is None:
        fail("no private window 'Ala' on the bus")
    view, private_text = view_holding(private, args.private_line)
    if view is None:
        fail(f"no text in Ala's window holds {args.private_line!r}")
    read_like_a_reader("private", view, private_text, args.private_line)

    entries = [o.get_name() for o, _ in walk(main_window, limit=[20000])
               if o.get_role() in LIST_ITEM_ROLES and o.get_parent() is not None
               and o.get_parent().get_role() == Atspi.Role.LIST]
    print(f"user list: {entries}")
    if not any(e.startswith("Ala, ") and ("Operator" in e or "Użytkownik" in e) for e in entries):
        fail("the user list does not say Ala's function")

    buttons = []
    for window_index in range(app.get_child_count()):
        window = app.get_child_at_index(window_index)
        for obj, _ in walk(window, limit=[20000]):
            if obj.get_role() in BUTTON_ROLES:
                buttons.append((window.get_name(), obj.get_role_name(), obj.get_name() or ""))
    unnamed = [b for b in buttons if not b[2].strip()]
    print(f"buttons: {len(buttons)}, unnamed: {len(unnamed)}")
    for window, role, name in buttons:
        print(f"  [{window}] {role}: {name!r}")
    if not buttons:
        fail("no buttons found")
    if unnamed:
        fail(f"{len(unnamed)} buttons have no name: {unnamed}")

    # The announcement of a new line.
    heard = []
    loop = GLib.MainLoop()

    def on_insert(event):
        if event.source is not None and event.source.get_role() == Atspi.Role.TEXT:
            heard.append((event.detail1, event.detail2, event.any_data))
            if args.typed in (event.any_data or ""):
                loop.quit()

    listener = Atspi.EventListener.new(on_insert)
    listener.register("object:text-changed:insert")
    window_id = os.environ.get("ZELK_A11Y_MAIN_WINDOW", "")

    def type_line():
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=False)
        subprocess.run(["xdotool", "type", "--delay", "20", args.typed], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=False)
        return False

    # The bridge learns of the new listener over the bus before the line comes.
    GLib.timeout_add(700, type_line)
    GLib.timeout_add(12000, loop.quit)
    loop.run()
    listener.deregister("object:text-changed:insert")
    said = [h for h in heard if args.typed in (h[2] or "")]
    print(f"announced: {said[-1] if said else heard}")
    if not said:
        fail(f"no text-changed:insert carried {args.typed!r}")
    start, length, inserted = said[-1]
    if length != len(inserted):
        fail(f"the announcement's length {length} is not that of its text {inserted!r}")
    after = Atspi.Text.get_text(room, start, start + length)
    if after != inserted:
        fail(f"the announced text {inserted!r} is not at {start} in the view: {after!r}")
    print("a11y_read: ok")


if __name__ == "__main__":
    main()
