#pragma once
// Tool windows without minimise and maximise buttons. Qt leaves those
// functions out of the window's Motif hints when its flags do not ask for
// them, but openbox never lets Motif hints take a button away; it drops
// them only for window types that have nothing to be minimised to, such as
// toolbars. So on X11 such a window is announced as a toolbar, with utility
// after it for window managers that read only that.
#include <string>
#include <vector>

class QWidget;

/// The window types, in order of preference, of a window without
/// minimise and maximise buttons.
const std::vector<std::string>& NoBorderIconWindowTypes();

/// Takes the minimise and maximise buttons off window: its flags at once
/// (call it after they are set), and on X11 its window type each time it
/// is shown. The close button stays as the flags ask.
void RemoveBorderIcons(QWidget* window);

/// Whether RemoveBorderIcons was called for window.
bool BorderIconsRemoved(const QWidget* window);
