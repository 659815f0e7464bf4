#pragma once
// How the main window comes up from its stored place: the state of
// "Maximized" and the bounds that go with it.
#include <optional>

#include "settings/SettingsStore.h"

enum class TWindowShowState { Normal, Minimized, Maximized };

struct TMainWindowStart {
  TWindowShowState State = TWindowShowState::Normal;
  /// Each applied on its own when present; never for a maximised window.
  std::optional<int> Left, Top;
  int Width = 0;
  int Height = 0;
  bool operator==(const TMainWindowStart&) const = default;
};

/// "Maximized" 1 starts minimised and 2 maximised; any other value is a
/// normal window. "Left" and "Top" count each where stored, unless the
/// window starts maximised.
TMainWindowStart MainWindowStart(const TMainWindowSettings& s);
