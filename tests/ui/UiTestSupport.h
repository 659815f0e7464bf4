#pragma once
// Shared pieces of the Qt tests: the event loop stepped until a condition
// holds; tavolin-testserver comes from the shared TestProcesses.h.
#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "TestEnv.h"
#include "TestProcesses.h"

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

}  // namespace zelk::test
