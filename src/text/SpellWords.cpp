#include "text/SpellWords.h"

#include "text/NickMentions.h"

namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// A blank-separated token that is no prose: an address, a tag, a nick.
bool SkippedToken(std::string_view token, bool firstInLine) {
  if (token.find("://") != std::string_view::npos || token.substr(0, 4) == "www." ||
      token.substr(0, 4) == "WWW.")
    return true;
  for (char c : token) {
    if (c == '@' || c == '/' || c == '\\' || c == '<' || c == '>' || c == '_' || c == '=' || c == '#' ||
        (c >= '0' && c <= '9'))
      return true;
  }
  // "nick:" opening a line addresses someone.
  return firstInLine && token.size() > 1 && token.back() == ':';
}

}  // namespace

bool IsLetterAnsi(unsigned char c) { return IsWordByteAnsi(c) && c != '_' && !(c >= '0' && c <= '9'); }

std::vector<TWordRange> CheckableWords(std::string_view line) {
  std::vector<TWordRange> out;
  size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    while (i < line.size() && IsBlankByte(line[i])) ++i;
    size_t tokenStart = i;
    while (i < line.size() && !IsBlankByte(line[i])) ++i;
    if (i == tokenStart) break;
    std::string_view token = line.substr(tokenStart, i - tokenStart);
    bool skip = SkippedToken(token, first);
    first = false;
    if (skip) continue;
    for (size_t k = 0; k < token.size();) {
      if (!IsLetterAnsi(static_cast<unsigned char>(token[k]))) {
        ++k;
        continue;
      }
      size_t start = k;
      while (k < token.size() && IsLetterAnsi(static_cast<unsigned char>(token[k]))) ++k;
      if (k - start > 1) out.push_back({tokenStart + start, k - start});
    }
  }
  return out;
}

TWordRange WordAt(std::string_view line, size_t position) {
  for (const TWordRange& w : CheckableWords(line))
    if (position >= w.Start && position <= w.Start + w.Length) return w;
  return {};
}
