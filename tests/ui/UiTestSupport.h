#pragma once
// Shared pieces of the Qt tests: the event loop stepped until a condition
// holds; tavolin-testserver comes from the shared TestProcesses.h.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "TestEnv.h"
#include "TestProcesses.h"
#include "protocol/Tavolin.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/settings/Zelk_Login.h"

namespace zelk::test {

/// Fills the main window's login dialog for a test server on 127.0.0.1 and
/// presses "Połącz".
inline void LoginThroughDialog(TMainForm& main, int port, const std::string& nick, const std::string& room) {
  TLoginForm& login = main.LoginForm();
  login.User->setEditText(ToQ(nick));
  login.Room->setEditText(ToQ(room));
  login.Server->setText(QStringLiteral("127.0.0.1"));
  login.Port->setText(QString::number(port));
  login.LoginClick();
}

/// Runs the event loop until done() holds or about 15 s have gone by.
inline bool SpinUntil(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// Runs the event loop for a short while (lets queued hand-overs arrive).
inline void Spin(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

/// Acts on a window once it is visible: a modal window is shown from inside
/// its own event loop, so the test's steps must run from there.
inline void WhenShown(QWidget& window, std::function<void()> act) {
  auto* timer = new QTimer(&window);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, act] {
    if (!window.isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

/// Another user of the test server, driven from the same event loop.
struct TTestPeer {
  TQtSynchronizer Sync;
  TTavolin Client{Sync};
  bool InRoom = false;
  /// Every room text the peer was shown, one "room|text" line each.
  std::string Seen;
  TTestPeer(int port, const std::string& nick, const std::string& room) {
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    Client.OnHTMLMain = [this](const std::string& text, const std::string& r) { Seen += r + "|" + text + "\n"; };
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", room, "", nick);
  }
};

}  // namespace zelk::test
