/*
 * Measures idle time and time since the last reconnect attempt on the clock; each tick may go away
 * or reconnect, and renewed activity comes back.
 */
#include "client/MainTimerLogic.h"

TMainTimerLogic::TMainTimerLogic(const TClock& clock) : clock_(clock) {
  LastActivity = clock_.NowMs();
  ReconnectMark = LastActivity;
}

void TMainTimerLogic::Activity() {
  LastActivity = clock_.NowMs();
  ++ActivityCount;
  // Ticks zero the count while connected with auto-away on, so coming back needs more than ten
  // activities between two ticks.
  if (AwayActive && Current().AutoAway && ActivityCount > 10 && ComeBack) ComeBack();
}

void TMainTimerLogic::Tick() {
  TMainTimerSettings s = Current();
  int64_t now = clock_.NowMs();
  if (Up() && s.AutoAway) {
    ActivityCount = 0;
    if (!AwayActive && (now - LastActivity) / 60000.0 > s.AwayTime && GoAway) GoAway();
  }
  if (!RejoinDone && !Up() && WasConnected && s.Wznawiaj) {
    if ((now - ReconnectMark) / 1000.0 > s.WznawiajTime) {
      // Moving the mark spaces the attempts WznawiajTime seconds apart, 120 s by default.
      ReconnectMark = now;
      if (Reconnect) Reconnect();
    }
  }
}

void TMainTimerLogic::Connected() { WasConnected = true; }

void TMainTimerLogic::Disconnected() {
  AwayActive = false;
  ReconnectMark = clock_.NowMs();
  RejoinDone = false;
}

void TMainTimerLogic::UserDisconnected() { RejoinDone = true; }
