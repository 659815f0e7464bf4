#pragma once
// The speech link over speech-dispatcher (libspeechd). It understands the
// synthesiser's pokes and reports its values: "IsSpeaking" answers "YES" or
// "NO" from the begin and end notifications, "Stop" cancels what is being
// said, "SayIt|" + texts speaks them (in Polish where a Polish voice exists)
// and reports "OK" once accepted. A "SayIt|" with nothing to say is not
// sent and reports nothing, so the loop settles instead of answering itself.
//
// All talk with speech-dispatcher happens on one worker job per open link;
// the owner thread never waits for it, so a missing or stuck server cannot
// freeze the window. libspeechd's own notification thread only queues the
// notifications for that job.
#include <memory>
#include <string>

#include "platform/SpeechLink.h"

class TOwnerLink;

class TSpeechDispatcherLink : public TSpeechLink {
 public:
  /// owner carries the results to the owner thread; it must be disabled
  /// before the owner thread's queue goes away.
  explicit TSpeechDispatcherLink(std::shared_ptr<TOwnerLink> owner);
  ~TSpeechDispatcherLink() override;

  /// The server's socket; empty for libspeechd's default (which honours
  /// SPEECHD_ADDRESS and may start speech-dispatcher for the user).
  std::string SocketPath;

  void Open() override;
  void Close() override;
  void Poke(const std::string& text) override;

  struct TSession;

 private:
  std::shared_ptr<TOwnerLink> owner_;
  std::shared_ptr<TSession> session_;
  /// Expires with this object; callbacks check it on the owner thread.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
