#include "ui/components/BorderIcons.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "platform/WindowManagers.h"
#include "ui/components/X11Window.h"

namespace {

constexpr char kRemovedProperty[] = "zelkNoBorderIcons";

void ApplyWindowType(QWidget* window) {
  xcb_connection_t* c = X11Connection();
  if (!c || !window->windowHandle()) return;
  std::vector<xcb_atom_t> atoms;
  for (const std::string& name : NoBorderIconWindowTypes()) {
    xcb_atom_t atom = X11Atom(c, name.c_str());
    if (atom != XCB_ATOM_NONE) atoms.push_back(atom);
  }
  const xcb_atom_t type = X11Atom(c, "_NET_WM_WINDOW_TYPE");
  if (type == XCB_ATOM_NONE || atoms.empty()) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), type, XCB_ATOM_ATOM,
                      32, static_cast<uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
}

/// Puts the window type back each time the window is shown: Qt writes the
/// type of its flags whenever it makes the native window again.
class TBorderIconsKeeper : public QObject {
 public:
  TBorderIconsKeeper(QWidget* window, TTaskbarButton taskbar) : QObject(window), taskbar_(taskbar) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Asked at each showing: the window manager may have started (or been
    // replaced) since the window was made.
    if (event->type() == QEvent::Show &&
        (taskbar_ == TTaskbarButton::None || !WindowManagerFollowsMotifButtons(X11WindowManagerName()))) {
      auto* w = static_cast<QWidget*>(watched);
      // Before the map request (openbox 3.6 reads the type only when it
      // takes the window, a later change leaves its buttons as they are) and
      // after it, in case Qt wrote its own meanwhile for the managers that
      // follow a change.
      ApplyWindowType(w);
      QPointer<QWidget> guard(w);
      QTimer::singleShot(0, this, [guard] {
        if (guard && guard->isVisible()) ApplyWindowType(guard);
      });
    }
    return false;
  }

 private:
  TTaskbarButton taskbar_;
};

}  // namespace

const std::vector<std::string>& NoBorderIconWindowTypes() {
  static const std::vector<std::string> types = {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY"};
  return types;
}

void RemoveBorderIcons(QWidget* window, TTaskbarButton taskbar) {
  if (!window || BorderIconsRemoved(window)) return;
  window->setWindowFlags((window->windowFlags() | Qt::CustomizeWindowHint) &
                         ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  window->setProperty(kRemovedProperty, true);
  // Under a manager that keeps the buttons whatever the hints say, a window
  // with its own taskbar button becomes a toolbar too: the buttons go, and
  // the panels of such sessions (lxpanel, fbpanel) still list it.
  new TBorderIconsKeeper(window, taskbar);
}

bool BorderIconsRemoved(const QWidget* window) {
  return window && window->property(kRemovedProperty).toBool();
}
