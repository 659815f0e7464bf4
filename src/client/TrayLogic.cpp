#include "client/TrayLogic.h"

#include "platform/ContainedFailure.h"

std::string TrayCaption(const std::string& applicationTitle, const std::string& windowCaption) {
  return applicationTitle != "Zelk" ? applicationTitle : windowCaption;
}

void TTrayLogic::SetCaption(const std::string& caption) {
  view_.SetTrayHint(caption.size() > kTrayHintMax ? caption.substr(0, kTrayHintMax) : caption);
}

void TTrayLogic::ApplySetting(bool systemTray) {
  setting_ = systemTray;
  shown_ = systemTray && view_.TrayAvailable();
  view_.SetTrayVisible(shown_);
  // Where no icon can be shown the button stays: the window would have no
  // way back from being minimised.
  view_.SetTaskbarButton(!shown_);
  // Without the icon a window the tray hid could not be found again. A
  // window not shown yet (start-up) is left to its owner.
  if (!shown_ && hidden_ && !view_.WindowVisible()) Show();
}

void TTrayLogic::Hide() {
  if (!shown_) return;
  view_.HideWindow();
  hidden_ = true;
}

void TTrayLogic::Show() {
  view_.ShowWindow();
  hidden_ = false;
}

void TTrayLogic::IconClicked() {
  if (view_.WindowVisible())
    Hide();
  else
    Show();
}

void TTrayLogic::Przywr1Click() { Show(); }

void TTrayLogic::MinimalizujoknoClick() { Hide(); }

void TTrayLogic::Zamknij1Click() {
  try {
    if (Disconnect) Disconnect();
  } catch (...) {
    // Closing goes on: the user asked to leave.
    ContainedFailure("TTrayLogic::Zamknij1Click");
  }
  view_.CloseWindowWithoutQuestion();
}

bool TTrayLogic::AppMinimize() {
  if (!setting_ || !shown_) return false;
  Hide();
  return true;
}
