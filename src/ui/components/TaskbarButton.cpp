#include "ui/components/TaskbarButton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "ui/components/X11Window.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kWantedProperty[] = "zelkTaskbarButton";

// A window the window manager does not manage yet (not mapped) carries its
// states in its own property; Qt adds its states to what it finds there when
// it maps the window. A managed window asks the window manager.
void ApplySkipTaskbar(QWidget* window, bool skip, bool mapped) {
  xcb_connection_t* c = X11Connection();
  if (!c || !window->windowHandle()) return;
  const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = X11Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skipTaskbar = X11Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;
  if (mapped) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.data.data32[1] = skipTaskbar;
    event.data.data32[3] = 1;  // from an application
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  } else {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
      auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
        if (values[i] != skipTaskbar) atoms.push_back(values[i]);
    }
    std::free(reply);
    if (skip) atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
  }
  xcb_flush(c);
}

/// Puts the wish back on the window each time it is shown: hiding a window
/// withdraws it, and the window manager forgets its states.
class TTaskbarKeeper : public QObject {
 public:
  explicit TTaskbarKeeper(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* w = static_cast<QWidget*>(watched);
      if (!TaskbarButtonWanted(w)) {
        // The show event comes before the window is mapped: the state goes
        // on the window itself, and once the map request is out, to the
        // window manager as well (the requests reach it in this order).
        ApplySkipTaskbar(w, true, false);
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [guard] {
          if (guard && guard->isVisible() && !TaskbarButtonWanted(guard)) ApplySkipTaskbar(guard, true, true);
        });
      }
    }
    return false;
  }
};

}  // namespace

void SetTaskbarButton(QWidget* window, bool shown) {
  if (!window) return;
  const bool changed = TaskbarButtonWanted(window) != shown;
  window->setProperty(kWantedProperty, shown);
  static const QString marker = QStringLiteral("zelkTaskbarKeeper");
  if (!window->findChild<QObject*>(marker, Qt::FindDirectChildrenOnly)) (new TTaskbarKeeper(window))->setObjectName(marker);
  if (changed && window->isVisible()) ApplySkipTaskbar(window, !shown, true);
}

bool TaskbarButtonWanted(const QWidget* window) {
  QVariant wanted = window ? window->property(kWantedProperty) : QVariant();
  return !wanted.isValid() || wanted.toBool();
}
