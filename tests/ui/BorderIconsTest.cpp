// The tool windows carry no minimise or maximise button: their flags ask for
// none, and on X11 (run this test with QT_QPA_PLATFORM=xcb under a window
// manager to reach that part) their window type is one that openbox gives
// no such buttons.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "ui/Zelk_Main.h"
#include "ui/components/BorderIcons.h"
#include "ui/components/X11Window.h"
#include "ui/statistics/Zelk_Statistics.h"
#include "ui/tools/ListWindows.h"
#include "ui/tools/NetTools.h"
#include "ui/tools/Zelk_Bans.h"
#include "ui/tools/Zelk_Ignored.h"
#include "ui/tools/Zelk_Ops.h"
#include "ui/tools/Zelk_Rooms.h"
#include "ui/tools/Zelk_Whois.h"

using zelk::test::SpinUntil;

namespace {

/// The names of the window's _NET_WM_WINDOW_TYPE as the X server holds it.
std::vector<std::string> X11WindowTypes(QWidget* window) {
  std::vector<std::string> names;
  xcb_connection_t* c = X11Connection();
  if (!c) return names;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c,
      xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), X11Atom(c, "_NET_WM_WINDOW_TYPE"),
                       XCB_ATOM_ATOM, 0, 32),
      nullptr);
  if (reply && reply->format == 32) {
    auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
      xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
      if (name)
        names.emplace_back(xcb_get_atom_name_name(name), static_cast<size_t>(xcb_get_atom_name_name_length(name)));
      std::free(name);
    }
  }
  std::free(reply);
  return names;
}

/// The 32-bit words of a window property as the X server holds it; empty
/// when the window does not carry it.
std::vector<uint32_t> X11Words(QWidget* window, const char* property, xcb_atom_t type) {
  std::vector<uint32_t> words;
  xcb_connection_t* c = X11Connection();
  if (!c) return words;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), X11Atom(c, property), type, 0, 1024),
      nullptr);
  if (reply && reply->format == 32) {
    auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    words.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return words;
}

std::vector<std::string> AtomNames(const std::vector<uint32_t>& atoms) {
  std::vector<std::string> names;
  xcb_connection_t* c = X11Connection();
  for (uint32_t atom : atoms) {
    xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (name)
      names.emplace_back(xcb_get_atom_name_name(name), static_cast<size_t>(xcb_get_atom_name_name_length(name)));
    std::free(name);
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// Whether a window manager runs on the X server (it announces itself on
/// the root window).
bool WindowManagerRuns() {
  xcb_connection_t* c = X11Connection();
  if (!c) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, X11Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool runs = reply && xcb_get_property_value_length(reply) == 4;
  std::free(reply);
  return runs;
}


/// The window manager's name once it runs; with ZELK_EXPECT_WM set (the
/// X11 run sets it) that manager must come up.
std::string AwaitWindowManager() {
  const char* expected = std::getenv("ZELK_EXPECT_WM");
  if (expected) {
    EXPECT_TRUE(SpinUntil([&] { return X11WindowManagerName() == expected; })) << expected;
  }
  return X11WindowManagerName();
}

/// The actions the window manager allows on window, once it has set them.
std::vector<std::string> AllowedActions(QWidget* window) {
  std::vector<std::string> actions;
  SpinUntil([&] {
    actions = AtomNames(X11Words(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM));
    return Holds(actions, "_NET_WM_ACTION_CLOSE");
  });
  return actions;
}

/// Whether the window manager lists window among its clients: what a
/// taskbar starts from.
bool InClientList(QWidget* window) {
  xcb_connection_t* c = X11Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, X11Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
  bool found = false;
  if (reply && reply->format == 32) {
    auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
      found = found || ids[i] == static_cast<xcb_window_t>(window->winId());
  }
  std::free(reply);
  return found;
}

// The Motif hints' words and bits (flags, functions, decorations, ...).
constexpr uint32_t kMwmHintsFunctions = 1u << 0;
constexpr uint32_t kMwmFuncAll = 1u << 0;
constexpr uint32_t kMwmFuncMinimize = 1u << 3;
constexpr uint32_t kMwmFuncMaximize = 1u << 4;

}  // namespace

TEST(BorderIcons, ToolWindowsHaveNoMinimiseOrMaximiseButton) {
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->Ask = [](const std::string&) { return 7; };
  main->show();
  struct TCase {
    const char* name;
    QWidget* window;
    bool tool;
  } cases[] = {
      {"bans", main->ListWindows().Bans(), true},
      {"operators", main->ListWindows().Ops(), true},
      {"room list", main->ListWindows().Rooms(), true},
      {"statistics", main->NetTools()->Statistics(), true},
      // Not a tool window: it keeps what the window manager gives it.
      {"ignored", main->ListWindows().Ignored(), false},
  };
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  // Openbox says what it offers through the allowed actions, and draws the
  // buttons from the same functions.
  const bool openbox = x11 && AwaitWindowManager() == "Openbox";
  for (const TCase& c : cases) {
    ASSERT_NE(c.window, nullptr) << c.name;
    EXPECT_EQ(BorderIconsRemoved(c.window), c.tool) << c.name;
    if (!c.tool) continue;
    const Qt::WindowFlags flags = c.window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << c.name;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << c.name;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << c.name;
    if (!x11) continue;
    c.window->show();
    // Shown twice: a window hidden and shown again gets its native window
    // type back.
    for (int showing = 0; showing < 2; ++showing) {
      EXPECT_TRUE(SpinUntil([&] { return X11WindowTypes(c.window) == NoBorderIconWindowTypes(); }))
          << c.name << " showing " << showing;
      if (openbox) {
        const std::vector<std::string> actions = AllowedActions(c.window);
        EXPECT_TRUE(Holds(actions, "_NET_WM_ACTION_CLOSE")) << c.name << " showing " << showing;
        for (const char* gone : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT"})
          EXPECT_FALSE(Holds(actions, gone)) << c.name << " " << gone << " showing " << showing;
      }
      c.window->hide();
      c.window->show();
    }
    c.window->hide();
  }
}

// The whois window keeps a taskbar button of its own, so it is no toolbar
// where the window manager follows its Motif functions (xfwm4, mutter,
// kwin drop the two buttons); openbox keeps the buttons for every window type
// a taskbar lists, so there it is a toolbar without a transient parent, which
// openbox sessions' panels still list.
TEST(BorderIcons, WhoisWindowAsksForNoMinimiseOrMaximiseAndKeepsItsTaskbarButton) {
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->Ask = [](const std::string&) { return 7; };
  main->show();
  QWidget* whois = main->NetTools()->Whois();
  ASSERT_NE(whois, nullptr);
  EXPECT_TRUE(BorderIconsRemoved(whois));
  EXPECT_EQ(whois->parentWidget(), nullptr) << "a parent would share the main window's taskbar button";
  const Qt::WindowFlags flags = whois->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::Tool)) << "a tool window has no taskbar button";
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;

  xcb_connection_t* c = X11Connection();
  ASSERT_NE(c, nullptr);
  const bool wm = !AwaitWindowManager().empty() || WindowManagerRuns();
  const bool openbox = AwaitWindowManager() == "Openbox";
  // Shown twice: a window hidden and shown again is managed anew.
  for (int showing = 0; showing < 2; ++showing) {
    whois->show();
    if (wm) {
      ASSERT_TRUE(SpinUntil([&] { return InClientList(whois); })) << "showing " << showing;
    }
    const std::vector<uint32_t> mwm = X11Words(whois, "_MOTIF_WM_HINTS", X11Atom(c, "_MOTIF_WM_HINTS"));
    ASSERT_GE(mwm.size(), 3u) << "showing " << showing;
    EXPECT_TRUE(mwm[0] & kMwmHintsFunctions) << "showing " << showing;
    EXPECT_FALSE(mwm[1] & kMwmFuncAll) << "ALL would mean every function but the ones named";
    EXPECT_FALSE(mwm[1] & kMwmFuncMinimize) << "showing " << showing;
    EXPECT_FALSE(mwm[1] & kMwmFuncMaximize) << "showing " << showing;

    const std::vector<std::string> types = AtomNames(X11Words(whois, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM));
    if (openbox) {
      EXPECT_TRUE(SpinUntil([&] { return X11WindowTypes(whois) == NoBorderIconWindowTypes(); }))
          << "showing " << showing;
      const std::vector<std::string> actions = AllowedActions(whois);
      EXPECT_TRUE(Holds(actions, "_NET_WM_ACTION_CLOSE")) << "showing " << showing;
      for (const char* gone : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                               "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(Holds(actions, gone)) << gone << " showing " << showing;
      EXPECT_TRUE(X11Words(whois, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW).empty())
          << "a transient toolbar is left out of every taskbar";
    } else {
      for (const char* left_out : {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
                                   "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
                                   "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"})
        EXPECT_FALSE(Holds(types, left_out)) << left_out << " showing " << showing;
    }
    const std::vector<std::string> states = AtomNames(X11Words(whois, "_NET_WM_STATE", XCB_ATOM_ATOM));
    EXPECT_FALSE(Holds(states, "_NET_WM_STATE_SKIP_TASKBAR")) << "showing " << showing;
    whois->hide();
  }
}
