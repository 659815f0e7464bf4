#pragma once
// Shared pieces of the Qt tests: the event loop stepped until a condition
// holds, and tavolin-testserver on a free loopback port.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestEnv.h"
#include "protocol/Tavolin.h"
#include "ui/QtSynchronizer.h"

namespace zelk::test {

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

/// tavolin-testserver on 127.0.0.1 and a free port, for one test.
class TTestServer {
 public:
  TTestServer() {
    process_.start(QString::fromStdString((BinaryDir() / "testserver" / "tavolin-testserver").string()),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    while (port_ == 0 && process_.waitForReadyRead(10000)) {
      QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("listening on "))) port_ = line.mid(13).toInt();
    }
  }
  ~TTestServer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  int Port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace zelk::test
