#include "client/LoginPanel.h"

TLoginPanelStep TLoginPanel::Toggle(int height) {
  open_ = !open_;
  TLoginPanelStep step;
  step.ShowLowerPart = open_;
  step.Height = height;
  step.Animate = true;
  return step;
}

TLoginPanelStep TLoginPanel::LoginDone(int height) {
  loginDone_ = true;
  if (open_) return Toggle(height);
  TLoginPanelStep step;
  step.Height = height;
  // A part still shutting goes on shutting behind the closed dialog, so it
  // comes up shut next time.
  step.Animate = height > shutHeight_;
  step.CloseDialog = true;
  return step;
}

TLoginPanelStep TLoginPanel::Tick(int height) const {
  TLoginPanelStep step;
  step.Height = height + (open_ ? kStep : -kStep);
  step.Animate = step.Height > shutHeight_ && step.Height < openHeight_;
  if (step.Animate) return step;
  step.HideLowerPart = !open_;
  step.CloseDialog = loginDone_ && !open_;
  return step;
}
