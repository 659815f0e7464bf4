#pragma once
// What a find bar over a chat view knows: every match of the search text in
// the view's buffer, which one is current, and the "n of m" it shows. The
// matches are found by TChatBuffer::Find, so Polish letters fold as there.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text/ChatBuffer.h"

class TChatFind {
 public:
  /// Looks for text (empty: no matches) in buffer; the current match becomes
  /// the first one at or after the current match's start (the top of the
  /// text when there was none), so that typing more letters stays on the
  /// same line while it still matches.
  void Search(const TChatBuffer& buffer, std::u16string text, bool matchCase);
  /// Looks again with the same text (pieces came or left): the current
  /// match stays while it is still there, else the next one after it.
  void Refresh(const TChatBuffer& buffer) { Search(buffer, text_, matchCase_); }
  /// Moves to the next (forward) or previous match, wrapping round at the
  /// ends; false when there are none. wrapped() tells whether it went round.
  bool Step(bool forward);

  const std::u16string& Text() const { return text_; }
  bool MatchCase() const { return matchCase_; }
  const std::vector<TChatRange>& Matches() const { return matches_; }
  size_t Count() const { return matches_.size(); }
  /// Index of the current match; nullopt when there are no matches.
  std::optional<size_t> CurrentIndex() const;
  std::optional<TChatRange> Current() const;
  /// The last Step went round an end of the text.
  bool Wrapped() const { return wrapped_; }
  /// "3 z 7", "Nie znaleziono" for a search text without matches, empty
  /// without a search text (Windows-1250).
  std::string Caption() const;

 private:
  std::u16string text_;
  bool matchCase_ = false;
  std::vector<TChatRange> matches_;
  size_t current_ = 0;
  bool wrapped_ = false;
};
