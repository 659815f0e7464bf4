#pragma once
// Tab completion of nicks in an input line. The word before the caret is
// matched against the nicks at the start, without regard to case for every
// letter of the code page (so "ża" finds "Żaneta"); Tab again puts the next
// match in its place, Shift+Tab the one before. A nick completed at the very
// start of the line is an address and gets ": ", elsewhere a blank.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// What a completion remembers between two presses of Tab. A line or caret
/// changed in between starts a new completion.
struct TNickCompletionState {
  bool Active = false;
  /// The line and caret as the last completion left them.
  std::string Line;
  size_t Cursor = 0;
  /// The text in front of the completed word and behind the caret.
  std::string Head, Tail;
  std::vector<std::string> Matches;
  size_t Index = 0;
};

struct TNickCompletion {
  /// False when there was nothing to complete: the key keeps its usual
  /// meaning (Tab moves the focus).
  bool Completed = false;
  std::string Line;
  size_t Cursor = 0;
};

/// Completes the word in front of cursor (a byte offset in the Windows-1250
/// line) from nicks; backward is Shift+Tab. The matches are in the user
/// list's alphabetical order, each nick once.
TNickCompletion CompleteNick(std::string_view line, size_t cursor, const std::vector<std::string>& nicks,
                             TNickCompletionState& state, bool backward = false);
