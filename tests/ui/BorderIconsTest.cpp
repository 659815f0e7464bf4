// The tool windows carry no minimise or maximise button: their flags ask for
// none, and on X11 (run this test with QT_QPA_PLATFORM=xcb under a window
// manager to reach that part) their window type is one that openbox gives
// no such buttons.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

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
      c.window->hide();
      c.window->show();
    }
    c.window->hide();
  }
}
