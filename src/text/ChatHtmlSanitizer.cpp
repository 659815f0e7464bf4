/*
 * Filters a piece of chat HTML down to a fixed set of tags and attributes in one pass over the
 * input. TSanitizer copies text, escaping a stray '>' and putting an invisible break into long
 * runs without blanks, and removes unknown tags while keeping their content. It drops some
 * elements together with their content and rewrites each allowed tag with only its allowed
 * attributes, each value checked by kind. Open non-void tags sit on a stack, so tables, rows and
 * cells nest only in order and everything still open is closed at the end. SanitizeChatHtml runs a
 * fresh TSanitizer for each call.
 */
#include "text/ChatHtmlSanitizer.h"

#include <array>
#include <vector>

namespace {

// The kind of an attribute value, which picks the check ValueAllowed applies to it.
enum class TValue { Color, FontSize, Face, Href, Src, Pixels, Length, Align, VAlign, Text };

struct TAttrRule {
  std::string_view Name;
  TValue Kind;
};

// Where a tag may open: a row only right inside a table, a cell only right inside a row, and plain
// tags never directly inside a table or row.
enum class TFamily { Plain, Table, Row, Cell };

// Void tags get no closing tag and never go on the open stack. Attrs lists the only attributes
// ever written out for the tag.
struct TTagRule {
  std::string_view Name;
  bool Void;
  TFamily Family;
  std::vector<TAttrRule> Attrs;
};

// The open stack holds indices into this list (from RuleIndex), so every lookup in a run reads the
// same static vector, built on first use.
const std::vector<TTagRule>& Rules() {
  static const std::vector<TTagRule> rules = {
      {"font", false, TFamily::Plain, {{"color", TValue::Color}, {"size", TValue::FontSize}, {"face", TValue::Face}}},
      {"b", false, TFamily::Plain, {}},
      {"i", false, TFamily::Plain, {}},
      {"u", false, TFamily::Plain, {}},
      {"s", false, TFamily::Plain, {}},
      {"strong", false, TFamily::Plain, {}},
      {"em", false, TFamily::Plain, {}},
      {"a", false, TFamily::Plain, {{"href", TValue::Href}}},
      {"center", false, TFamily::Plain, {}},
      {"span", false, TFamily::Plain, {}},
      {"p", false, TFamily::Plain, {{"align", TValue::Align}}},
      {"br", true, TFamily::Plain, {}},
      {"hr", true, TFamily::Plain, {}},
      {"img",
       true,
       TFamily::Plain,
       {{"src", TValue::Src},
        {"width", TValue::Pixels},
        {"height", TValue::Pixels},
        {"border", TValue::Pixels},
        {"alt", TValue::Text}}},
      {"table",
       false,
       TFamily::Table,
       {{"width", TValue::Length}, {"height", TValue::Length}, {"border", TValue::Pixels}}},
      {"tr", false, TFamily::Row, {{"valign", TValue::VAlign}}},
      {"td",
       false,
       TFamily::Cell,
       {{"align", TValue::Align},
        {"valign", TValue::VAlign},
        {"width", TValue::Length},
        {"height", TValue::Length},
        {"bgcolor", TValue::Color}}},
  };
  return rules;
}

// Tags whose content is never chat text: they go with everything inside.
constexpr std::array<std::string_view, 6> kDroppedWhole = {"script", "style", "title", "head", "textarea", "select"};

// ASCII only: bytes of 0x80 and above (Windows-1250 letters) are neither letters nor changed, so
// tag and attribute names are ASCII.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '_' || c == ':'; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// Expects at <= text.size() and a prefix already in lower case, since only the text side is
// lowered; "</SCRIPT" matches "</script".
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k)
    if (Lower(text[at + k]) != prefix[k]) return false;
  return true;
}

// Linear search; -1 for a tag not in Rules, which Tag then removes while keeping its content.
int RuleIndex(std::string_view lowerName) {
  const auto& rules = Rules();
  for (size_t k = 0; k < rules.size(); ++k)
    if (rules[k].Name == lowerName) return static_cast<int>(k);
  return -1;
}

bool AllOf(std::string_view v, bool (*ok)(char)) {
  for (char c : v)
    if (!ok(c)) return false;
  return true;
}

// The address as a browser would read its scheme: entities decoded, blanks
// and control characters (which browsers skip inside a scheme) removed.
std::string AddressProbe(std::string_view v) {
  std::string probe;
  for (size_t i = 0; i < v.size() && probe.size() < 64; ++i) {
    char c = v[i];
    if (c == '&') {
      size_t semi = v.find(';', i);
      // An entity is read only when its ';' comes within 10 bytes of the '&'; an unknown one keeps
      // its '&' and the rest is read as plain characters.
      if (semi != std::string_view::npos && semi - i <= 10) {
        std::string entity = LowerCopy(v.substr(i + 1, semi - i - 1));
        unsigned long code = 0;
        bool numeric = false;
        if (entity.size() > 1 && entity[0] == '#') {
          numeric = true;
          bool hex = entity[1] == 'x';
          for (size_t k = hex ? 2 : 1; k < entity.size(); ++k) {
            char d = entity[k];
            int digit = IsDigit(d) ? d - '0' : (hex && d >= 'a' && d <= 'f') ? d - 'a' + 10 : -1;
            // Stops once the code passes 0x10FFFF, so the sum cannot overflow; that entity is then
            // treated as unknown.
            if (digit < 0 || code > 0x10FFFF) {
              numeric = false;
              break;
            }
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
          }
        }
        if (numeric) {
          // A code point outside ASCII reads as '?', a character no scheme contains.
          c = code < 0x80 ? static_cast<char>(code) : '?';
        } else if (entity == "colon") {
          c = ':';
        } else if (entity == "tab" || entity == "newline") {
          c = ' ';
        } else {
          probe.push_back('&');
          continue;
        }
        i = semi;
      }
    }
    // Blanks, control bytes and DEL are skipped; bytes of 0x80 and above are kept.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) continue;
    probe.push_back(Lower(c));
  }
  return probe;
}

// No colon, or a colon after the first '/', '?' or '#', means a relative address, which is
// accepted: "a/b:c" passes. "file" is accepted only for pictures; "ftp" and "mailto" only for
// links.
bool AddressAllowed(std::string_view v, bool picture) {
  std::string probe = AddressProbe(v);
  size_t colon = probe.find(':');
  size_t end = probe.find_first_of("/?#");
  if (colon == std::string::npos || (end != std::string::npos && end < colon)) return true;  // relative
  std::string scheme = probe.substr(0, colon);
  if (scheme == "http" || scheme == "https") return true;
  if (picture) return scheme == "file";
  return scheme == "ftp" || scheme == "mailto";
}

// At most five digits with no sign, so std::stoi cannot overflow or throw; an empty value fails.
bool NumberUpTo(std::string_view v, int max) {
  if (v.empty() || v.size() > 5 || !AllOf(v, IsDigit)) return false;
  return std::stoi(std::string(v)) <= max;
}

// Any control byte rejects the value whatever its kind.
bool ValueAllowed(TValue kind, std::string_view v, const TChatHtmlLimits& limits) {
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  std::string lower = LowerCopy(v);
  switch (kind) {
    case TValue::Color: {
      std::string_view body = v;
      if (!body.empty() && body.front() == '#') body.remove_prefix(1);
      // An optional '#' and then 1 to 20 letters or digits, so both colour names and hex values
      // pass.
      return !body.empty() && body.size() <= 20 && AllOf(body, [](char c) { return IsAlpha(c) || IsDigit(c); });
    }
    case TValue::FontSize: {
      std::string_view body = v;
      if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
      // One digit with an optional sign, such as "+3" or "5".
      return body.size() == 1 && IsDigit(body.front());
    }
    case TValue::Face:
      return !v.empty() && v.size() <= 64 && AllOf(v, [](char c) {
        return IsAlpha(c) || IsDigit(c) || c == ' ' || c == ',' || c == '-' || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
      });
    case TValue::Href:
      // A link address may be empty: it has no colon, so it counts as relative. A picture address
      // may not.
      return v.size() <= 2048 && AddressAllowed(v, false);
    case TValue::Src:
      return !v.empty() && v.size() <= 2048 && AddressAllowed(v, true);
    case TValue::Pixels:
      return NumberUpTo(v, limits.MaxPixels);
    case TValue::Length:
      // "50%" passes up to 100 per cent; without '%' the value is a pixel count up to MaxPixels.
      if (!v.empty() && v.back() == '%') return NumberUpTo(v.substr(0, v.size() - 1), 100);
      return NumberUpTo(v, limits.MaxPixels);
    case TValue::Align:
      return lower == "left" || lower == "right" || lower == "center" || lower == "justify";
    case TValue::VAlign:
      return lower == "top" || lower == "middle" || lower == "bottom" || lower == "baseline";
    case TValue::Text:
      return v.size() <= 200;
  }
  return false;
}

// The value is always written between double quotes, so '"' must be escaped; '&' is left alone, so
// entities in a value pass through unchanged.
void AppendAttributeValue(std::string& out, std::string_view v) {
  for (char c : v) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
}

// The kept attributes of a tag's inside (the text after its name), written
// out in a clean form. A repeated attribute counts once, as in browsers.
void AppendAttributes(std::string& out, std::string_view inside, const TTagRule& rule, const TChatHtmlLimits& limits) {
  if (rule.Attrs.empty()) return;
  std::vector<bool> seen(rule.Attrs.size(), false);
  size_t i = 0;
  while (i < inside.size()) {
    while (i < inside.size() && (IsSpace(inside[i]) || inside[i] == '/')) ++i;
    size_t nameStart = i;
    while (i < inside.size() && IsNameChar(inside[i])) ++i;
    if (i == nameStart) {
      // Moving on by one byte here keeps the loop advancing on a character that can start neither
      // a name nor a separator.
      ++i;  // a stray character: skip it
      continue;
    }
    std::string name = LowerCopy(inside.substr(nameStart, i - nameStart));
    while (i < inside.size() && IsSpace(inside[i])) ++i;
    std::string_view value;
    if (i < inside.size() && inside[i] == '=') {
      ++i;
      while (i < inside.size() && IsSpace(inside[i])) ++i;
      if (i < inside.size() && (inside[i] == '"' || inside[i] == '\'')) {
        char quote = inside[i++];
        size_t close = inside.find(quote, i);
        if (close == std::string_view::npos) close = inside.size();
        value = inside.substr(i, close - i);
        i = close < inside.size() ? close + 1 : close;
      } else {
        size_t start = i;
        while (i < inside.size() && !IsSpace(inside[i])) ++i;
        value = inside.substr(start, i - start);
      }
    }
    // The first occurrence marks the attribute as seen even when its value is rejected, so a later
    // duplicate can never take its place.
    for (size_t k = 0; k < rule.Attrs.size(); ++k) {
      if (rule.Attrs[k].Name != name || seen[k]) continue;
      seen[k] = true;
      if (!ValueAllowed(rule.Attrs[k].Kind, value, limits)) break;
      out.push_back(' ');
      out += name;
      out += "=\"";
      AppendAttributeValue(out, value);
      out.push_back('"');
      break;
    }
  }
}

// Used once per piece: html_ is only viewed, so the input must outlive Run, and Run moves out_
// away.
class TSanitizer {
 public:
  TSanitizer(std::string_view html, const TChatHtmlLimits& limits) : html_(html), limits_(limits) {
    // Room for the escapes and breaks added on top of the input.
    out_.reserve(html.size() + html.size() / 8 + 16);
  }

  std::string Run() {
    size_t i = 0;
    while (i < html_.size()) {
      char c = html_[i];
      if (c == '<') {
        EndEntity();
        i = Tag(i);
      } else if (c == '>') {
        Escaped("&gt;");
        ++i;
      } else if (html_.compare(i, kBreak.size(), kBreak) == 0) {
        out_ += kBreak;
        run_ = 0;
        entity_ = 0;
        i += kBreak.size();
      } else {
        Char(c);
        ++i;
      }
    }
    while (!open_.empty()) Close();
    return std::move(out_);
  }

 private:
  // A long run of text without a blank costs the layout dearly (60,000
  // characters took a quarter of a second); an invisible break opportunity
  // every MaxWordLength characters keeps it cheap and changes nothing shown.
  // Never inside an entity.
  static constexpr std::string_view kBreak = "&#8203;";
  // run_ counts characters since the last blank or break; entity_ counts the characters of a
  // pending entity, its '&' included. With MaxWordLength 3, "abcd" becomes "abc&#8203;d".
  void Char(char c) {
    if (IsSpace(c)) {
      run_ = 0;
      entity_ = 0;
      out_.push_back(c);
      return;
    }
    if (entity_ > 0) {
      // The characters after a '&' wait until it is clear whether they make
      // an entity: one that ends in ';' counts as the one character it
      // stands for (counted at its '&'); otherwise the '&' was a plain
      // ampersand and what followed it counts as the text it is.
      if (c == ';') {
        entity_ = 0;
        out_.push_back(c);
        return;
      }
      // An entity's characters are added before the break check, so a break never lands inside
      // one. At most kLongestEntity characters, the '&' included, are held as pending.
      if ((IsAlpha(c) || IsDigit(c) || c == '#') && entity_ < kLongestEntity) {
        ++entity_;
        out_.push_back(c);
        return;
      }
      // Not an entity: the held characters are added to the run before this character is counted.
      EndEntity();
    }
    if (run_ >= limits_.MaxWordLength) {
      out_ += kBreak;
      run_ = 0;
    }
    out_.push_back(c);
    ++run_;
    if (c == '&') entity_ = 1;
  }
  // entity_ of 1 is a lone '&', already counted when it was written; "&amp" followed by 'x' adds 3
  // to the run.
  void EndEntity() {
    if (entity_ > 1) run_ += entity_ - 1;
    entity_ = 0;
  }
  // An escaped character counts as one character of the run.
  void Escaped(std::string_view entity) {
    EndEntity();
    if (run_ >= limits_.MaxWordLength) {
      out_ += kBreak;
      run_ = 0;
    }
    out_ += entity;
    ++run_;
  }
  static constexpr int kLongestEntity = 12;

  // The first '>' (or '<') at or after from. Positions only grow while a
  // piece is read, so a remembered answer stays right until it is passed; a
  // long run of '<' without any '>' then costs one scan, not one per '<'.
  struct TNext {
    size_t At = std::string_view::npos;
    bool Known = false;
  };
  // Example: in "<<<<" with no '>', the first call finds npos and marks it known; since npos is
  // never passed, later calls answer without scanning again.
  size_t Next(TNext& next, char c, size_t from) {
    if (!next.Known || (next.At != std::string_view::npos && next.At < from)) {
      next.At = html_.find(c, from);
      next.Known = true;
    }
    return next.At;
  }

  // Handles the '<' at i; returns where to go on.
  size_t Tag(size_t i) {
    // An unclosed "<!--" is not a comment: its '<' becomes "&lt;" and the rest is read as text.
    if (html_.compare(i, 4, "<!--") == 0) {
      size_t end = CommentEnd(i + 4);
      if (end != std::string_view::npos) return end + 3;
      Escaped("&lt;");
      return i + 1;
    }
    size_t gt = Next(nextGt_, '>', i + 1);
    size_t lt = Next(nextLt_, '<', i + 1);
    bool closing = i + 1 < html_.size() && html_[i + 1] == '/';
    size_t nameStart = i + (closing ? 2 : 1);
    bool bang = !closing && nameStart < html_.size() && html_[nameStart] == '!';
    // A '<' without a later '>', with another '<' before that '>', or not followed by a letter or
    // '!' is text: "a < b" becomes "a &lt; b".
    if (gt == std::string_view::npos || (lt != std::string_view::npos && lt < gt) || nameStart >= html_.size() ||
        (!IsAlpha(html_[nameStart]) && !bang)) {
      Escaped("&lt;");
      return i + 1;
    }
    // Declarations are removed whole; comments were handled above.
    if (bang) return gt + 1;  // <!DOCTYPE ...> and the like
    size_t nameEnd = nameStart;
    while (nameEnd < gt && IsNameChar(html_[nameEnd])) ++nameEnd;
    std::string name = LowerCopy(html_.substr(nameStart, nameEnd - nameStart));
    std::string_view inside = html_.substr(nameEnd, gt - nameEnd);
    if (!closing) {
      // Only opening tags start a skip; a stray closing tag of such an element is not in Rules and
      // is removed.
      for (std::string_view dropped : kDroppedWhole)
        if (name == dropped) return SkipElement(gt + 1, name);
    }
    int rule = RuleIndex(name);
    if (rule < 0) return gt + 1;
    if (closing)
      CloseTag(rule);
    else
      OpenTag(rule, inside);
    return gt + 1;
  }

  // Caches the next "-->" the same way Next caches the next '<' or '>'.
  size_t CommentEnd(size_t from) {
    if (!commentScanned_ || (commentEnd_ != std::string_view::npos && commentEnd_ < from)) {
      commentEnd_ = html_.find("-->", from);
      commentScanned_ = true;
    }
    return commentEnd_;
  }

  // Skips a dropped element with its content: to after its closing tag, or
  // to the end when it is never closed.
  size_t SkipElement(size_t from, const std::string& name) {
    std::string closing = "</" + name;
    size_t at = from;
    while (true) {
      size_t lt = html_.find("</", at);
      if (lt == std::string_view::npos) return html_.size();
      if (StartsWithNoCase(html_, lt, closing) &&
          (lt + closing.size() >= html_.size() || !IsNameChar(html_[lt + closing.size()]))) {
        size_t gt = html_.find('>', lt);
        return gt == std::string_view::npos ? html_.size() : gt + 1;
      }
      at = lt + 2;
    }
  }

  // A refused tag is removed but its content stays as text. MaxDepth counts open non-void tags;
  // tables_ counts every table opened and never goes down, while tableDepth_ falls as tables
  // close.
  void OpenTag(int rule, std::string_view inside) {
    const TTagRule& r = Rules()[rule];
    if (!r.Void) {
      if (static_cast<int>(open_.size()) >= limits_.MaxDepth) return;
      int top = open_.empty() ? -1 : open_.back();
      TFamily topFamily = top < 0 ? TFamily::Plain : Rules()[top].Family;
      switch (r.Family) {
        case TFamily::Table:
          if (tableDepth_ >= limits_.MaxTableDepth || tables_ >= limits_.MaxTables) return;
          if (topFamily == TFamily::Table || topFamily == TFamily::Row) return;
          break;
        case TFamily::Row:
          if (topFamily != TFamily::Table) return;
          break;
        case TFamily::Cell:
          if (topFamily != TFamily::Row) return;
          break;
        case TFamily::Plain:
          // Text belongs in cells, not between a table's rows.
          if (topFamily == TFamily::Table || topFamily == TFamily::Row) return;
          break;
      }
    } else if (!open_.empty()) {
      TFamily topFamily = Rules()[open_.back()].Family;
      if (topFamily == TFamily::Table || topFamily == TFamily::Row) return;
    }
    out_.push_back('<');
    out_ += r.Name;
    AppendAttributes(out_, inside, r, limits_);
    out_.push_back('>');
    if (r.Void) return;
    open_.push_back(rule);
    if (r.Family == TFamily::Table) {
      ++tableDepth_;
      ++tables_;
    }
  }

  // A closing tag closes its element and whatever is still open inside it,
  // but never reaches out of the table cell (or row, or table) it stands in.
  void CloseTag(int rule) {
    const TTagRule& r = Rules()[rule];
    if (r.Void) return;
    for (size_t k = open_.size(); k-- > 0;) {
      if (open_[k] == rule) {
        while (open_.size() > k) Close();
        return;
      }
      TFamily f = Rules()[open_[k]].Family;
      bool boundary = false;
      switch (r.Family) {
        case TFamily::Plain: boundary = f != TFamily::Plain; break;
        case TFamily::Cell: boundary = f == TFamily::Row || f == TFamily::Table; break;
        case TFamily::Row: boundary = f == TFamily::Table; break;
        case TFamily::Table: boundary = false; break;
      }
      if (boundary) return;
    }
  }

  // Expects a non-empty stack; every caller checks this first.
  void Close() {
    const TTagRule& r = Rules()[open_.back()];
    out_ += "</";
    out_ += r.Name;
    out_.push_back('>');
    if (r.Family == TFamily::Table) --tableDepth_;
    open_.pop_back();
  }

  std::string_view html_;
  const TChatHtmlLimits& limits_;
  std::string out_;
  std::vector<int> open_;
  int tableDepth_ = 0;
  int tables_ = 0;
  TNext nextGt_, nextLt_;
  int run_ = 0;
  int entity_ = 0;
  size_t commentEnd_ = std::string_view::npos;
  bool commentScanned_ = false;
};

}  // namespace

// The result has every element it opens closed, with attributes only from the rules and only in
// double quotes.
std::string SanitizeChatHtml(std::string_view html, const TChatHtmlLimits& limits) {
  return TSanitizer(html, limits).Run();
}
