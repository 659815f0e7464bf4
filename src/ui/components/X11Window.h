#pragma once
// Qt's own X11 connection, for the window-manager properties Qt has no API
// for. Every function is a no-op away from X11.
#include <xcb/xcb.h>

#include <string>

/// The application's xcb connection; null on any other platform.
xcb_connection_t* X11Connection();
/// The atom of name, made when missing; XCB_ATOM_NONE when the server
/// does not answer.
xcb_atom_t X11Atom(xcb_connection_t* c, const char* name);
/// The name the running window manager gives itself (its _NET_WM_NAME);
/// empty for none or away from X11.
std::string X11WindowManagerName();
