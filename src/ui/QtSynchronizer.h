#pragma once
// TSynchronizer of the desktop client: work is queued as an invocation on a
// QObject that lives on the GUI thread. Synchronize waits on its own
// condition instead of a blocking-queued connection, so that Shutdown can
// release a waiting worker even when the event loop no longer runs.
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Synchronizer.h"

class TQtSynchronizer : public QObject, public TSynchronizer {
  Q_OBJECT
 public:
  /// Must be created on the GUI thread, which becomes the owner thread.
  explicit TQtSynchronizer(QObject* parent = nullptr);
  ~TQtSynchronizer() override;

  /// On the owner thread fn runs at once; elsewhere the caller waits until the
  /// event loop has run it, or gets false once Shutdown has been called.
  bool Synchronize(std::function<void()> fn) override;
  /// Queues fn for the event loop; dropped after Shutdown.
  void Post(std::function<void()> fn) override;

  /// Releases every waiting worker (they get false) and refuses later work.
  /// Called by the destructor and when the application is about to quit.
  void Shutdown();
  bool ShuttingDown() const;

 private:
  struct TCall;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool shutdown_ = false;
};
