#pragma once
// The main window's once-a-second duties without the window: automatic away
// after a time without activity, coming back on renewed activity, and
// reconnecting after a lost connection. The host forwards its 1000 ms tick,
// the activity events and the connection events; the actions it takes are
// callbacks.
#include <cstdint>
#include <functional>

#include "platform/Clock.h"

/// The general settings the timer reads at each tick.
struct TMainTimerSettings {
  /// "chkAutoAway" and "AwayTime" (minutes).
  bool AutoAway = false;
  int32_t AwayTime = 3;
  /// "chkWznawiaj" and "WznawiajTime" (seconds).
  bool Wznawiaj = true;
  int32_t WznawiajTime = 120;
};

class TMainTimerLogic {
 public:
  explicit TMainTimerLogic(const TClock& clock);

  std::function<bool()> IsConnected;
  std::function<TMainTimerSettings()> Settings;
  /// Sets the away status (the host sets AwayActive and tells the rooms).
  std::function<void()> GoAway;
  std::function<void()> ComeBack;
  /// One reconnect attempt: the host shows its line and reconnects.
  std::function<void()> Reconnect;

  /// A mouse move or key press anywhere in the program.
  void Activity();
  /// The 1000 ms tick.
  void Tick();
  /// The connection is up.
  void Connected();
  /// The connection went down (asked for or not): away ends without a word,
  /// and rooms are to be re-joined after the next connection.
  void Disconnected();
  /// The user asked to disconnect: no reconnect follows. Called after the
  /// disconnect has been handled.
  void UserDisconnected();
  /// The first room after a reconnect has been joined.
  void RejoinFinished() { RejoinDone = true; }

  bool AwayActive = false;
  int32_t ActivityCount = 0;
  int64_t LastActivity = 0;
  int64_t ReconnectMark = 0;
  bool WasConnected = false;
  bool RejoinDone = true;

 private:
  TMainTimerSettings Current() const { return Settings ? Settings() : TMainTimerSettings{}; }
  bool Up() const { return IsConnected && IsConnected(); }

  const TClock& clock_;
};
