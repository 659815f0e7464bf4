#pragma once
// Whether a top-level window has a taskbar button. On X11 this is the
// window's _NET_WM_STATE_SKIP_TASKBAR state, which taskbars and pagers
// read; elsewhere the wish is only kept.
class QWidget;

/// Gives window a taskbar button (shown) or takes it away, at once when it
/// is on screen, and again each time it is shown after being hidden.
void SetTaskbarButton(QWidget* window, bool shown);

/// What SetTaskbarButton last asked for window; true before any call.
bool TaskbarButtonWanted(const QWidget* window);
