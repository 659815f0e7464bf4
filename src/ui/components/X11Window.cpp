/*
 * Gives the rest of the program access to the X server connection Qt already holds, and answers
 * two kinds of question on it: the number of a named atom, and the name of the running window
 * manager. The name is found in two steps: the root window's _NET_SUPPORTING_WM_CHECK points to a
 * window of the manager, whose _NET_WM_NAME holds the name. Every xcb reply is heap memory the
 * caller owns, so each one is released with std::free, including on the paths that fail.
 */
#include "ui/components/X11Window.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

xcb_connection_t* X11Connection() {
  // qGuiApp is null before the application object exists, and nativeInterface gives null on any
  // platform but X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::string X11WindowManagerName() {
  xcb_connection_t* c = X11Connection();
  if (!c) return {};
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* check = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, X11Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  std::string name;
  // Exactly four bytes means a single window id; a missing or malformed property leaves the name
  // empty.
  if (check && xcb_get_property_value_length(check) == 4) {
    const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check));
    // The length is counted in 32-bit units, so at most 256 bytes of the name are read. A name
    // stored under a type other than UTF8_STRING comes back with no bytes.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, wm, X11Atom(c, "_NET_WM_NAME"), X11Atom(c, "UTF8_STRING"), 0, 64), nullptr);
    if (reply)
      name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
  }
  std::free(check);
  return name;
}
