#include "ui/QtSynchronizer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

#include "platform/ContainedFailure.h"

/// State of one Synchronize call, shared by the waiting worker and the
/// queued invocation.
struct TQtSynchronizer::TCall {
  enum TState { Pending, Running, Done, Abandoned };
  TState State = Pending;
  std::function<void()> Fn;
};

TQtSynchronizer::TQtSynchronizer(QObject* parent) : QObject(parent), owner_(std::this_thread::get_id()) {
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &TQtSynchronizer::Shutdown);
}

TQtSynchronizer::~TQtSynchronizer() { Shutdown(); }

void TQtSynchronizer::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
  }
  changed_.notify_all();
}

bool TQtSynchronizer::ShuttingDown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shutdown_;
}

bool TQtSynchronizer::Synchronize(std::function<void()> fn) {
  if (std::this_thread::get_id() == owner_) {
    if (ShuttingDown()) return false;
    fn();
    return true;
  }
  auto call = std::make_shared<TCall>();
  call->Fn = std::move(fn);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutdown_) return false;
  }
  QMetaObject::invokeMethod(
      this,
      [this, call] {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (call->State != TCall::Pending || shutdown_) return;
          call->State = TCall::Running;
        }
        try {
          call->Fn();
        } catch (...) {
          // The worker's own failure must not escape into the event loop.
          ContainedFailure("TQtSynchronizer::Synchronize");
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          call->State = TCall::Done;
        }
        changed_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(mutex_);
  // A call the owner has started is waited for: the owner finishes it without
  // waiting on anything of ours, so this cannot deadlock.
  changed_.wait(lock, [&] { return call->State == TCall::Done || (shutdown_ && call->State == TCall::Pending); });
  if (call->State == TCall::Done) return true;
  call->State = TCall::Abandoned;
  return false;
}

void TQtSynchronizer::Post(std::function<void()> fn) {
  if (ShuttingDown()) return;
  QMetaObject::invokeMethod(
      this,
      [this, fn = std::move(fn)] {
        if (ShuttingDown()) return;
        try {
          fn();
        } catch (...) {
          ContainedFailure("TQtSynchronizer::Post");
        }
      },
      Qt::QueuedConnection);
}
