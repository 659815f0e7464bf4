#include "text/ChatFind.h"

#include <algorithm>

void TChatFind::Search(const TChatBuffer& buffer, std::u16string text, bool matchCase) {
  std::optional<TChatPos> was;
  if (auto c = Current()) was = c->From;
  text_ = std::move(text);
  matchCase_ = matchCase;
  matches_.clear();
  current_ = 0;
  wrapped_ = false;
  if (text_.empty() || buffer.Empty()) return;
  TChatPos at = buffer.Begin();
  while (auto m = buffer.Find(text_, at, true, matchCase_)) {
    // Find returns matches starting at or after `at`; a match that does not
    // move on (an empty one cannot happen, but a buffer that changed could)
    // would loop for ever.
    if (!matches_.empty() && !(matches_.back().From < m->From)) break;
    matches_.push_back(*m);
    TChatPos next = m->From;
    ++next.Offset;
    at = next;
  }
  if (matches_.empty() || !was) return;
  // Pieces that left move an old place before the text's start; it then
  // compares below every match and the first one is taken.
  auto it = std::lower_bound(matches_.begin(), matches_.end(), *was,
                             [](const TChatRange& r, const TChatPos& p) { return r.From < p; });
  current_ = it == matches_.end() ? 0 : static_cast<size_t>(it - matches_.begin());
}

bool TChatFind::Step(bool forward) {
  wrapped_ = false;
  if (matches_.empty()) return false;
  if (forward) {
    if (++current_ == matches_.size()) {
      current_ = 0;
      wrapped_ = true;
    }
  } else if (current_ == 0) {
    current_ = matches_.size() - 1;
    wrapped_ = true;
  } else {
    --current_;
  }
  return true;
}

std::optional<size_t> TChatFind::CurrentIndex() const {
  if (matches_.empty()) return std::nullopt;
  return current_;
}

std::optional<TChatRange> TChatFind::Current() const {
  if (matches_.empty()) return std::nullopt;
  return matches_[current_];
}

std::string TChatFind::Caption() const {
  if (text_.empty()) return {};
  if (matches_.empty()) return "Nie znaleziono";
  return std::to_string(current_ + 1) + " z " + std::to_string(matches_.size());
}
