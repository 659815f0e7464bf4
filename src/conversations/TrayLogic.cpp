#include "conversations/TrayLogic.h"

void TTrayLogic::SetCaption(const std::string& caption) {
  view_.SetTrayHint(caption.size() > kTrayHintMax ? caption.substr(0, kTrayHintMax) : caption);
}

void TTrayLogic::ApplySetting(bool systemTray) {
  setting_ = systemTray;
  shown_ = systemTray && view_.TrayAvailable();
  view_.SetTrayVisible(shown_);
  // Without the icon a hidden window could not be found again.
  if (!shown_ && !view_.WindowVisible()) view_.ShowWindow();
}

void TTrayLogic::Hide() {
  if (shown_) view_.HideWindow();
}

void TTrayLogic::IconClicked() {
  if (view_.WindowVisible())
    Hide();
  else
    view_.ShowWindow();
}

void TTrayLogic::Przywr1Click() { view_.ShowWindow(); }

void TTrayLogic::MinimalizujoknoClick() { Hide(); }

void TTrayLogic::Zamknij1Click() {
  try {
    if (Disconnect) Disconnect();
  } catch (...) {
    // Closing goes on: the user asked to leave.
  }
  view_.CloseWindowWithoutQuestion();
}

bool TTrayLogic::AppMinimize() {
  if (!setting_ || !shown_) return false;
  view_.HideWindow();
  return true;
}
