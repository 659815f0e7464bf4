#pragma once
// Tool windows without minimise and maximise buttons. Qt leaves those
// functions out of the window's Motif hints when its flags do not ask for
// them, but openbox never lets Motif hints take a button away; it drops
// them only for window types that have nothing to be minimised to, such as
// toolbars. So on X11 such a window is announced as a toolbar, with utility
// after it for window managers that read only that.
//
// A window with a taskbar button of its own is better not a toolbar: some
// taskbars leave toolbars out (tint2, awn; libwnck ones once a transient
// parent is set). Such a window asks through its flags; window managers that
// follow the Motif functions (xfwm4, mutter, kwin) drop the two buttons.
// Openbox 3.6 keeps both for every type a taskbar lists (normal, dialog,
// utility; a maximise button even without the maximise function), so under
// openbox it is a toolbar after all: the panels openbox sessions run
// (lxpanel, fbpanel) list toolbars that have no transient parent.
#include <string>
#include <vector>

class QWidget;

/// Whether a window without border icons keeps a taskbar button of its own.
enum class TTaskbarButton { None, Own };

/// The window types, in order of preference, of a window without
/// minimise and maximise buttons.
const std::vector<std::string>& NoBorderIconWindowTypes();

/// Takes the minimise and maximise buttons off window: its flags at once
/// (call it after they are set), and on X11, for a window without a taskbar
/// button of its own or under a window manager that ignores the flags'
/// Motif functions, its window type each time it is shown. The close button
/// stays as the flags ask.
void RemoveBorderIcons(QWidget* window, TTaskbarButton taskbar = TTaskbarButton::None);

/// Whether RemoveBorderIcons was called for window.
bool BorderIconsRemoved(const QWidget* window);
