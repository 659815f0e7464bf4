#include "text/NickMentions.h"

#include <algorithm>
#include <utility>

#include "text/HtmlTokens.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

bool IsWordByteAnsi(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return true;
  switch (c) {
    // Š Ś Ť Ž Ź š ś ť ž ź Ł Ą Ş Ż ł ą ş ľ Ľ ż
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
    case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
    case 0xA3: case 0xA5: case 0xAA: case 0xAF:
    case 0xB3: case 0xB9: case 0xBA: case 0xBC: case 0xBE: case 0xBF:
      return true;
    default:
      // 0xC0..0xFF are letters except the multiplication and division signs.
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

namespace {

/// NamesWord on a text already folded with UpperCaseAnsi.
bool NamesFoldedWord(std::string_view hay, std::string_view word) {
  if (word.empty() || hay.size() < word.size()) return false;
  std::string needle = UpperCaseAnsi(word);
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
    bool startOk = at == 0 || !IsWordByteAnsi(static_cast<unsigned char>(hay[at - 1]));
    size_t end = at + needle.size();
    bool endOk = end == hay.size() || !IsWordByteAnsi(static_cast<unsigned char>(hay[end]));
    if (startOk && endOk) return true;
  }
  return false;
}

}  // namespace

bool NamesWord(std::string_view text, std::string_view word) {
  return NamesFoldedWord(UpperCaseAnsi(text), word);
}

std::string HtmlPlainText(std::string_view html) {
  // One pass without a token list: this runs on every room line.
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    char c = html[i];
    if (c == '<') {
      size_t gt = html.find('>', i + 1);
      if (gt == std::string_view::npos) break;  // an unfinished tag at the end
      i = gt + 1;
      continue;
    }
    if (c == '&') {
      bool decoded = false;
      for (const auto& [name, ch] : kEntities) {
        if (html.compare(i, name.size(), name) == 0) {
          out.push_back(ch);
          i += name.size();
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string MessageBody(std::string_view html) {
  // A user's line reads "<font ...><b>nick</b></font>: message"; some
  // servers close the two tags the other way round.
  size_t body = std::string_view::npos;
  for (std::string_view signedBy : {std::string_view("</b></font>: "), std::string_view("</font></b>: ")}) {
    size_t found = html.find(signedBy);
    if (found != std::string_view::npos) body = std::min(body, found + signedBy.size());
  }
  if (body == std::string_view::npos) return {};
  return HtmlPlainText(html.substr(body));
}

bool LineMentions(std::string_view html, std::string_view nick, const std::vector<std::string>& words) {
  std::string body = MessageBody(html);
  if (body.empty()) return false;
  // Folded once for the nick and every word.
  const std::string hay = UpperCaseAnsi(body);
  if (NamesFoldedWord(hay, Trim(nick))) return true;
  for (const std::string& w : words)
    if (NamesFoldedWord(hay, Trim(w))) return true;
  return false;
}

bool IsRgbColor(std::string_view color) {
  if (color.size() != 7 || color[0] != '#') return false;
  for (char c : color.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string_view HighlightColorOf(std::string_view chosen) {
  return IsRgbColor(chosen) ? chosen : kDefaultHighlightColor;
}

std::string HighlightedLineHtml(std::string_view html, std::string_view color) {
  std::string out = "<table width=\"100%\" border=0><tr><td bgcolor=\"";
  out += HighlightColorOf(color);
  out += "\">";
  out += CloseOpenTags(html);
  out += "</td></tr></table>";
  return out;
}
