#pragma once
// The timing of the program's hints: a hint comes up once the pointer has
// rested on a control for kHintPauseMs and goes away after kHintHidePauseMs,
// for every control's own hint as for the user list's hint window.
class QEvent;
class QObject;

/// How long the pointer rests before a hint is shown.
inline constexpr int kHintPauseMs = 500;
/// How long a hint stays up.
inline constexpr int kHintHidePauseMs = 10000;

/// Puts both pauses in force for the whole application: the application's
/// style answers kHintPauseMs for the hint pause, and every control's hint
/// stays up kHintHidePauseMs unless the control set a time of its own.
/// Needs the QApplication; calling it again changes nothing.
void InstallHintTiming();
