#pragma once
// What X11 window managers do with a window's hints, where they differ.
#include <string_view>

/// Whether the window manager that calls itself name (its _NET_WM_NAME)
/// takes the minimise and maximise buttons off a window whose Motif hints
/// leave those functions out. Openbox draws them whatever the hints say (it
/// drops them only for toolbar and menu windows); the others in use do as
/// the hints ask, and so is any manager not known here.
bool WindowManagerFollowsMotifButtons(std::string_view name);
