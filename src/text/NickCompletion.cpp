/*
 * CompleteNick works in one of two ways. When the line and caret are as Apply last left them, it
 * steps through the matches kept in the state. Otherwise it starts a new completion from the word
 * before the caret. Apply writes the chosen match between Head and Tail and records the result for
 * the next press.
 */
#include "text/NickCompletion.h"

#include <algorithm>

#include "text/AnsiCollation.h"
#include "text/TextFunctions.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

TNickCompletion Apply(TNickCompletionState& state) {
  const std::string& nick = state.Matches[state.Index];
  // Head is empty only when the word began the line, so "jo" alone completing to "Joanna" gives
  // "Joanna: " with the caret at 8.
  std::string added = nick + (state.Head.empty() ? ": " : " ");
  TNickCompletion out;
  out.Completed = true;
  out.Line = state.Head + added + state.Tail;
  out.Cursor = state.Head.size() + added.size();
  state.Line = out.Line;
  state.Cursor = out.Cursor;
  return out;
}

}  // namespace

TNickCompletion CompleteNick(std::string_view line, size_t cursor, const std::vector<std::string>& nicks,
                             TNickCompletionState& state, bool backward) {
  cursor = std::min(cursor, line.size());
  if (state.Active && !state.Matches.empty() && state.Line == line && state.Cursor == cursor) {
    size_t n = state.Matches.size();
    // Wraps both ways: with 3 matches, going backward from 0 gives 2.
    state.Index = backward ? (state.Index + n - 1) % n : (state.Index + 1) % n;
    return Apply(state);
  }
  // Anything else starts over, and a failed attempt leaves the state inactive. Text after the
  // caret, even the rest of a word, stays in Tail.
  state = TNickCompletionState();
  size_t start = cursor;
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  std::string_view word = line.substr(start, cursor - start);
  if (word.empty()) return {};
  std::string folded = UpperCaseAnsi(word);
  std::vector<std::string> matches;
  for (const std::string& nick : nicks) {
    if (nick.size() < word.size()) continue;
    if (UpperCaseAnsi(std::string_view(nick).substr(0, word.size())) != folded) continue;
    matches.push_back(nick);
  }
  if (matches.empty()) return {};
  // Stable, so of two nicks that differ only in case the listed first stays.
  std::stable_sort(matches.begin(), matches.end(), TextLessAnsi);
  // unique removes only neighbours, so it relies on the sort placing names that differ only in
  // case next to each other.
  matches.erase(std::unique(matches.begin(), matches.end(),
                            [](const std::string& a, const std::string& b) { return SameTextAnsi(a, b); }),
                matches.end());
  state.Active = true;
  state.Head = std::string(line.substr(0, start));
  state.Tail = std::string(line.substr(cursor));
  state.Matches = std::move(matches);
  state.Index = backward ? state.Matches.size() - 1 : 0;
  return Apply(state);
}
