/*
 * Turns the stored "Maximized" code into a show state (1 minimised, 2 maximised, anything else
 * normal), copies the size, and gives a position only when not maximised.
 */
#include "settings/MainWindowStart.h"

TMainWindowStart MainWindowStart(const TMainWindowSettings& s) {
  TMainWindowStart start;
  start.State = s.Maximized == 1   ? TWindowShowState::Minimized
                : s.Maximized == 2 ? TWindowShowState::Maximized
                                   : TWindowShowState::Normal;
  start.Width = s.Width;
  start.Height = s.Height;
  if (start.State != TWindowShowState::Maximized) {
    start.Left = s.Left;
    start.Top = s.Top;
  }
  return start;
}
