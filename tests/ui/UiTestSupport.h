#pragma once
// Shared pieces of the Qt tests: the event loop stepped until a condition
// holds, and tavolin-testserver on a free loopback port.
#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TestEnv.h"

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
