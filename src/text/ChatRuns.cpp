/*
 * Turns chat HTML into paragraphs of styled UTF-16 runs for the chat view. ChatPieceFromHtml runs
 * the filter and CloseOpenTags, then ChatPieceFromFiltered hands the result to TBuilder. TBuilder
 * makes a single pass that splits the input into tags and text. Text goes byte by byte through
 * entity decoding and Windows-1250 conversion into Char, which collapses blanks the way a browser
 * does. Tags push or pop a stack of looks and alignments, and adjacent characters with the same
 * look share one run. Once all paragraphs are built, JoinChatParagraph fills each one's joined
 * Text and RunStart.
 */
#include "text/ChatRuns.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/ChatHtmlSanitizer.h"
#include "text/CodePage.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

// Compares every field but Text, Picture included. A picture therefore never merges with text, and
// Append uses this to decide whether a character may join the last run.
bool TChatRun::SameLook(const TChatRun& o) const {
  return Bold == o.Bold && Italic == o.Italic && Underline == o.Underline && Strike == o.Strike &&
         HasColor == o.HasColor && Color == o.Color && FontSize == o.FontSize && Face == o.Face &&
         Href == o.Href && Picture == o.Picture && Src == o.Src && Width == o.Width && Height == o.Height &&
         Alt == o.Alt;
}

// Builds the same string JoinChatParagraph stores in Text, but without the run offsets.
std::u16string ChatParagraphText(const TChatParagraph& paragraph) {
  std::u16string text;
  for (const TChatRun& run : paragraph.Runs) {
    if (run.Picture)
      text.push_back(u'\uFFFC');
    else
      text += run.Text;
  }
  return text;
}

void JoinChatParagraph(TChatParagraph& paragraph) {
  paragraph.Text.clear();
  paragraph.RunStart.clear();
  paragraph.RunStart.reserve(paragraph.Runs.size());
  for (const TChatRun& run : paragraph.Runs) {
    paragraph.RunStart.push_back(static_cast<int>(paragraph.Text.size()));
    if (run.Picture)
      paragraph.Text.push_back(u'\uFFFC');
    else
      paragraph.Text += run.Text;
  }
}

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

struct TNamed {
  std::string_view Name;
  char16_t Unit;
};

// The entities of HTML 4 a chat line may carry; names are case-sensitive.
constexpr std::array<std::string_view, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Searched before kLatin1Entities, whose k-th name decodes to U+00A0 + k, so its 96 names cover
// U+00A0 to U+00FF in order. A name found in neither table is no entity.
constexpr TNamed kOtherEntities[] = {
    {"quot", u'"'},        {"amp", u'&'},         {"lt", u'<'},          {"gt", u'>'},
    {"apos", u'\''},       {"euro", u'\u20AC'},   {"hellip", u'\u2026'}, {"mdash", u'\u2014'},
    {"ndash", u'\u2013'},  {"lsquo", u'\u2018'},  {"rsquo", u'\u2019'},  {"ldquo", u'\u201C'},
    {"rdquo", u'\u201D'},  {"sbquo", u'\u201A'},  {"bdquo", u'\u201E'},  {"bull", u'\u2022'},
    {"trade", u'\u2122'},  {"dagger", u'\u2020'}, {"Dagger", u'\u2021'}, {"permil", u'\u2030'},
    {"lsaquo", u'\u2039'}, {"rsaquo", u'\u203A'}, {"OElig", u'\u0152'},  {"oelig", u'\u0153'},
    {"Scaron", u'\u0160'}, {"scaron", u'\u0161'}, {"Yuml", u'\u0178'},   {"fnof", u'\u0192'},
    {"circ", u'\u02C6'},   {"tilde", u'\u02DC'},  {"ensp", u'\u2002'},   {"emsp", u'\u2003'},
    {"thinsp", u'\u2009'}, {"zwnj", u'\u200C'},   {"zwj", u'\u200D'},    {"lrm", u'\u200E'},
    {"rlm", u'\u200F'},
};

struct TNamedColor {
  std::string_view Name;
  uint32_t Rgb;
};

// Looked up with the value lower-cased. Rgb is written as 0xRRGGBB, and ParseColor swaps red and
// blue when it returns a match.
constexpr TNamedColor kColors[] = {
    {"black", 0x000000},      {"silver", 0xC0C0C0},     {"gray", 0x808080},        {"grey", 0x808080},
    {"white", 0xFFFFFF},      {"maroon", 0x800000},     {"red", 0xFF0000},         {"purple", 0x800080},
    {"fuchsia", 0xFF00FF},    {"magenta", 0xFF00FF},    {"green", 0x008000},       {"lime", 0x00FF00},
    {"olive", 0x808000},      {"yellow", 0xFFFF00},     {"navy", 0x000080},        {"blue", 0x0000FF},
    {"teal", 0x008080},       {"aqua", 0x00FFFF},       {"cyan", 0x00FFFF},        {"orange", 0xFFA500},
    {"pink", 0xFFC0CB},       {"brown", 0xA52A2A},      {"gold", 0xFFD700},        {"violet", 0xEE82EE},
    {"orchid", 0xDA70D6},     {"darkred", 0x8B0000},    {"darkgreen", 0x006400},   {"darkblue", 0x00008B},
    {"darkorange", 0xFF8C00}, {"darkviolet", 0x9400D3}, {"darkgray", 0xA9A9A9},    {"darkgrey", 0xA9A9A9},
    {"lightgray", 0xD3D3D3},  {"lightgrey", 0xD3D3D3},  {"lightblue", 0xADD8E6},   {"lightgreen", 0x90EE90},
    {"indigo", 0x4B0082},     {"crimson", 0xDC143C},    {"coral", 0xFF7F50},       {"salmon", 0xFA8072},
    {"tomato", 0xFF6347},     {"khaki", 0xF0E68C},      {"chocolate", 0xD2691E},   {"tan", 0xD2B48C},
    {"beige", 0xF5F5DC},      {"turquoise", 0x40E0D0},  {"skyblue", 0x87CEEB},     {"steelblue", 0x4682B4},
    {"royalblue", 0x4169E1},  {"limegreen", 0x32CD32},  {"forestgreen", 0x228B22}, {"seagreen", 0x2E8B57},
    {"olivedrab", 0x6B8E23},  {"deeppink", 0xFF1493},   {"hotpink", 0xFF69B4},     {"plum", 0xDDA0DD},
    {"lavender", 0xE6E6FA},
};

// The same blanks that Char collapses into one space.
bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  // Zero, surrogate code points and anything past U+10FFFF all become U+FFFD, so an entity never
  // yields a lone surrogate.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    out.push_back(kReplacement);
  } else if (cp >= 0x10000) {
    // Worked example: U+1F600 leaves 0xF600, which splits into 0xD800 + 0x3D = 0xD83D and 0xDC00 +
    // 0x200 = 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// The entity at text[at] == '&' decoded into out; returns the bytes it took,
// 0 when it is no entity (the '&' then stands for itself).
size_t DecodeEntity(std::string_view text, size_t at, std::u16string& out) {
  size_t semi = text.find(';', at + 1);
  // The name between '&' and the first ';' must be 1 to 32 bytes long; otherwise the '&' stays as
  // text. For example, "&amp;" takes 5 bytes.
  if (semi == std::string_view::npos || semi - at > 33 || semi == at + 1) return 0;
  std::string_view name = text.substr(at + 1, semi - at - 1);
  if (name[0] == '#') {
    // Decimal digits pass in both forms, since the first test accepts them. "&#x;" has no digits
    // and is rejected.
    bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    size_t first = hex ? 2 : 1;
    if (first >= name.size()) return 0;
    uint32_t cp = 0;
    for (size_t k = first; k < name.size(); ++k) {
      char d = name[k];
      uint32_t digit;
      if (d >= '0' && d <= '9')
        digit = static_cast<uint32_t>(d - '0');
      else if (hex && IsHexDigit(d))
        digit = static_cast<uint32_t>((d | 0x20) - 'a' + 10);
      else
        return 0;
      cp = cp * (hex ? 16 : 10) + digit;
      if (cp > 0x10FFFF) cp = 0x110000;  // stays out of range, never overflows
    }
    // "&#0;" and "&#55296;" still count as entities; they decode to U+FFFD.
    AppendCodePoint(out, cp);
    return semi - at + 1;
  }
  // The filter's own "&lt;" and "&gt;" and the other frequent ones first.
  for (const TNamed& e : kOtherEntities) {
    if (e.Name == name) {
      out.push_back(e.Unit);
      return semi - at + 1;
    }
  }
  for (size_t k = 0; k < kLatin1Entities.size(); ++k) {
    if (kLatin1Entities[k] == name) {
      // Table order is code order: "nbsp" at index 0 gives U+00A0, and "yuml" at index 95 gives
      // U+00FF.
      out.push_back(static_cast<char16_t>(0xA0 + k));
      return semi - at + 1;
    }
  }
  return 0;
}

// An attribute value as it is meant: Windows-1250 bytes and entities to UTF-16.
std::u16string DecodeValue(std::string_view value) {
  std::u16string out;
  out.reserve(value.size());
  // An '&' that starts no entity falls through and is converted as an ordinary byte.
  for (size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      size_t took = DecodeEntity(value, i, out);
      if (took > 0) {
        i += took;
        continue;
      }
    }
    out.push_back(Cp1250ToUnicode(static_cast<unsigned char>(value[i])));
    ++i;
  }
  return out;
}

std::string LowerAscii(std::string_view s) { return LowerCaseAscii(s); }

// A colour as browsers read "<font color>": a name, "#rgb", "#rrggbb", or
// six hex digits without the "#". False for anything else.
bool ParseColor(std::string_view value, uint32_t& windowsColor) {
  std::string lower = LowerAscii(value);
  for (const TNamedColor& c : kColors) {
    if (c.Name == lower) {
      uint32_t rgb = c.Rgb;
      // Red moves to the low byte: 0xFF8000 becomes 0x0080FF.
      windowsColor = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      return true;
    }
  }
  std::string_view hex = lower;
  bool hash = !hex.empty() && hex.front() == '#';
  if (hash) hex.remove_prefix(1);
  // A lone "#" leaves an empty string, which passes this test but matches neither length below, so
  // it is rejected.
  if (!std::all_of(hex.begin(), hex.end(), IsHexDigit)) return false;
  if (hex.size() == 6) {
    windowsColor = ColorFromHex(hex);
    return true;
  }
  // The short form is read only with a '#'. "#f80" widens to "ff8800".
  if (hash && hex.size() == 3) {
    std::string wide;
    for (char c : hex) wide.append(2, c);
    windowsColor = ColorFromHex(wide);
    return true;
  }
  return false;
}

int ParseFontSize(std::string_view value) {
  // Zero means no size, and Tag then keeps the inherited size.
  if (value.empty()) return 0;
  int sign = 0;
  if (value.front() == '+' || value.front() == '-') {
    sign = value.front() == '+' ? 1 : -1;
    value.remove_prefix(1);
  }
  // At most two digits, so stoi cannot overflow.
  if (value.empty() || value.size() > 2 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  int n = std::stoi(std::string(value));
  // A sign makes the size relative to 3: "+2" gives 5, "-5" gives -2 and clamps to 1, "9" clamps
  // to 7, and "0" clamps to 1.
  int size = sign == 0 ? n : 3 + sign * n;
  return std::clamp(size, 1, 7);
}

int ParsePixels(std::string_view value) {
  // At most five digits, so stoi stays at or below 99999. Anything that is not plain digits, such
  // as "50%", gives 0, which a picture run reads as not given.
  if (value.empty() || value.size() > 5 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stoi(std::string(value));
}

// On an unknown word it returns false and leaves align untouched, so p and td keep the inherited
// alignment.
bool ParseAlign(std::string_view value, TChatAlign& align) {
  std::string lower = LowerAscii(value);
  if (lower == "left") {
    align = TChatAlign::Left;
  } else if (lower == "center") {
    align = TChatAlign::Center;
  } else if (lower == "right") {
    align = TChatAlign::Right;
  } else if (lower == "justify") {
    align = TChatAlign::Justify;
  } else {
    return false;
  }
  return true;
}

struct TAttr {
  std::string Name;
  std::string_view Value;
};

// The attributes of a tag's inside, as name="value" pairs; also reads the
// unquoted and single-quoted forms, so that input that skipped the filter
// still parses.
std::vector<TAttr> Attributes(std::string_view inside) {
  std::vector<TAttr> attrs;
  size_t i = 0;
  while (i < inside.size()) {
    while (i < inside.size() && (IsSpaceByte(inside[i]) || inside[i] == '/')) ++i;
    size_t start = i;
    while (i < inside.size() && !IsSpaceByte(inside[i]) && inside[i] != '=' && inside[i] != '/') ++i;
    // A byte that can start no name, such as a stray '=', is skipped so that the loop always
    // advances.
    if (i == start) {
      ++i;
      continue;
    }
    // Names are lower-cased for FindAttr. An attribute without '=' keeps an empty value.
    TAttr attr{LowerAscii(inside.substr(start, i - start)), {}};
    while (i < inside.size() && IsSpaceByte(inside[i])) ++i;
    if (i < inside.size() && inside[i] == '=') {
      ++i;
      while (i < inside.size() && IsSpaceByte(inside[i])) ++i;
      if (i < inside.size() && (inside[i] == '"' || inside[i] == '\'')) {
        char quote = inside[i++];
        size_t close = inside.find(quote, i);
        // A quote that is never closed takes the value to the end of the tag.
        if (close == std::string_view::npos) close = inside.size();
        attr.Value = inside.substr(i, close - i);
        i = close < inside.size() ? close + 1 : close;
      } else {
        // An unquoted value runs to the next blank, so it may contain '/' or '=', as in href=a/b.
        size_t vs = i;
        while (i < inside.size() && !IsSpaceByte(inside[i])) ++i;
        attr.Value = inside.substr(vs, i - vs);
      }
    }
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

// With duplicate names the first one wins. The pointer refers into attrs and is valid only while
// attrs lives.
const std::string_view* FindAttr(const std::vector<TAttr>& attrs, std::string_view name) {
  for (const TAttr& a : attrs)
    if (a.Name == name) return &a.Value;
  return nullptr;
}

enum class TKind { Inline, Block, Table, Ignored };

// br, hr and img are handled in Tag before this is asked. Ignored tags are skipped, but their text
// stays.
TKind KindOf(std::string_view name) {
  if (name == "p" || name == "center") return TKind::Block;
  if (name == "table" || name == "tr" || name == "td") return TKind::Table;
  if (name == "b" || name == "strong" || name == "i" || name == "em" || name == "u" || name == "s" ||
      name == "font" || name == "a" || name == "span")
    return TKind::Inline;
  return TKind::Ignored;
}

class TBuilder {
 public:
  // Single use: piece_ is moved out at the end, so ChatPieceFromFiltered builds a fresh TBuilder
  // for each call.
  TChatPiece Run(std::string_view html) {
    html_ = html;
    size_t i = 0;
    while (i < html_.size()) {
      char c = html_[i];
      if (c == '<') {
        size_t gt = html_.find('>', i + 1);
        if (gt == std::string_view::npos) {
          // Only unfiltered input gets here: the rest is text.
          Text(html_.substr(i));
          break;
        }
        Tag(html_.substr(i + 1, gt - i - 1));
        i = gt + 1;
        continue;
      }
      size_t next = html_.find('<', i);
      if (next == std::string_view::npos) next = html_.size();
      Text(html_.substr(i, next - i));
      i = next;
    }
    // An empty trailing paragraph is not added, so HTML ending in "<br>" gives no empty last line.
    if (HasContent()) Finish();
    return std::move(piece_);
  }

 private:
  // One entry per open element. Name matches closing tags, and Look and Align are what the
  // element's content inherits.
  struct TState {
    std::string Name;
    TChatRun Look;
    TChatAlign Align;
  };

  // With no open element, text takes base_, a default run.
  TChatRun& Look() { return stack_.empty() ? base_ : stack_.back().Look; }
  TChatAlign Align() const { return stack_.empty() ? TChatAlign::Left : stack_.back().Align; }

  bool HasContent() const { return !cur_.Runs.empty(); }

  // Ends the current paragraph and starts the next one.
  void Finish() {
    // Drops one trailing blank that collapsing left behind, so "hi <br>" gives "hi". A run emptied
    // this way is removed.
    if (!cur_.Runs.empty() && !cur_.Runs.back().Picture && lastSpace_) {
      std::u16string& t = cur_.Runs.back().Text;
      if (!t.empty() && t.back() == u' ') t.pop_back();
      if (t.empty()) cur_.Runs.pop_back();
    }
    piece_.Paragraphs.push_back(std::move(cur_));
    cur_ = TChatParagraph{};
    // The next paragraph takes the alignment of the innermost open element. lastSpace_ is set so
    // that its leading blanks vanish.
    cur_.Align = Align();
    lastSpace_ = true;
    ++lookSerial_;
  }

  // A block starts or ends: a paragraph with content ends; an empty one only
  // takes the new alignment.
  void Block() {
    // Without this check, "<p></p><p>" would produce empty paragraphs; an empty one only changes
    // its alignment.
    if (HasContent())
      Finish();
    else
      cur_.Align = Align();
  }

  void Append(char16_t unit) {
    // The look only changes at a tag, so a run that took the current look
    // takes the following characters without comparing looks again.
    if (runLook_ != lookSerial_ || cur_.Runs.empty() || cur_.Runs.back().Picture) {
      const TChatRun& look = Look();
      if (cur_.Runs.empty() || cur_.Runs.back().Picture || !cur_.Runs.back().SameLook(look)) {
        // A copy of the look, with its Text cleared before characters go in.
        cur_.Runs.push_back(look);
        cur_.Runs.back().Text.clear();
      }
      runLook_ = lookSerial_;
    }
    cur_.Runs.back().Text.push_back(unit);
  }

  void Space() {
    // Collapses a stretch of blanks into one space. It also drops blanks at a paragraph start,
    // where lastSpace_ is already true.
    if (lastSpace_) return;
    Append(u' ');
    lastSpace_ = true;
  }

  void Char(char16_t unit) {
    if (unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\f') {
      Space();
      return;
    }
    // U+00A0 from "&nbsp;" is no blank here, so it is kept and never collapsed.
    if (unit < 0x20 || unit == 0x7F) return;  // control characters show nothing
    Append(unit);
    lastSpace_ = false;
  }

  void Text(std::string_view text) {
    std::u16string decoded;
    for (size_t i = 0; i < text.size();) {
      if (text[i] == '&') {
        decoded.clear();
        // Decoded units go through Char one by one, so "&#10;" collapses like a newline and "&lt;"
        // shows '<' as text.
        size_t took = DecodeEntity(text, i, decoded);
        if (took > 0) {
          for (char16_t u : decoded) Char(u);
          i += took;
          continue;
        }
      }
      Char(Cp1250ToUnicode(static_cast<unsigned char>(text[i])));
      ++i;
    }
  }

  void Tag(std::string_view tag) {
    bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && !IsSpaceByte(tag[nameEnd]) && tag[nameEnd] != '/') ++nameEnd;
    std::string name = LowerAscii(tag.substr(0, nameEnd));
    if (closing) {
      Close(name);
      return;
    }
    std::vector<TAttr> attrs = Attributes(tag.substr(nameEnd));
    if (name == "br") {
      // Ends the paragraph even when it is empty, so "<br><br>" keeps an empty line between the
      // two breaks.
      Finish();
      return;
    }
    if (name == "hr") {
      // Block ends any text paragraph. The now-empty cur_ then becomes the rule paragraph, with
      // the current alignment and no runs.
      Block();
      cur_.Rule = true;
      piece_.Paragraphs.push_back(std::move(cur_));
      cur_ = TChatParagraph{};
      cur_.Align = Align();
      lastSpace_ = true;
      return;
    }
    if (name == "img") {
      Picture(attrs);
      return;
    }
    TKind kind = KindOf(name);
    if (kind == TKind::Ignored) return;
    // An opening tag past kMaxDepth is dropped, and its text keeps the parent's look.
    if (stack_.size() >= kMaxDepth) return;
    // A child starts from its parent's look and alignment, so "<b><i>" gives bold italic.
    TState state{name, Look(), Align()};
    if (name == "b" || name == "strong") {
      state.Look.Bold = true;
    } else if (name == "i" || name == "em") {
      state.Look.Italic = true;
    } else if (name == "u") {
      state.Look.Underline = true;
    } else if (name == "s") {
      state.Look.Strike = true;
    } else if (name == "font") {
      uint32_t color = 0;
      // A colour that does not parse leaves the inherited colour in place.
      if (const auto* v = FindAttr(attrs, "color"); v && ParseColor(*v, color)) {
        state.Look.HasColor = true;
        state.Look.Color = color;
      }
      if (const auto* v = FindAttr(attrs, "size")) {
        int size = ParseFontSize(*v);
        if (size > 0) state.Look.FontSize = size;
      }
      if (const auto* v = FindAttr(attrs, "face"); v && !v->empty()) state.Look.Face = DecodeValue(*v);
    } else if (name == "a") {
      // A link has its own colour; a font inside it may colour it again.
      if (const auto* v = FindAttr(attrs, "href")) {
        // An "a" without href changes nothing, yet it is still pushed so that its closing tag pops
        // it and nothing else.
        state.Look.Href = DecodeValue(*v);
        state.Look.HasColor = false;
        state.Look.Color = 0;
      }
    } else if (name == "center") {
      state.Align = TChatAlign::Center;
    } else if (name == "p" || name == "td") {
      // table and tr keep the parent's alignment.
      if (const auto* v = FindAttr(attrs, "align")) ParseAlign(*v, state.Align);
    }
    if (kind == TKind::Table) piece_.HasTable = true;
    stack_.push_back(std::move(state));
    // Makes the next Append compare looks again.
    ++lookSerial_;
    // Block runs after the push, so the paragraph that follows a p, center or td tag takes that
    // element's alignment.
    if (kind != TKind::Inline) Block();
  }

  void Close(const std::string& name) {
    // Finds the nearest open element with this name, counting from the top. It is popped together
    // with every element opened inside it, so "<b><i>x</b>y" leaves y plain. A closing tag with no
    // match does nothing.
    for (size_t k = stack_.size(); k-- > 0;) {
      if (stack_[k].Name != name) continue;
      bool block = false;
      while (stack_.size() > k) {
        block = block || KindOf(stack_.back().Name) != TKind::Inline;
        stack_.pop_back();
      }
      ++lookSerial_;
      // Block runs after the pops, so text after a closed block starts a new paragraph with the
      // restored alignment.
      if (block) Block();
      return;
    }
  }

  void Picture(const std::vector<TAttr>& attrs) {
    const auto* src = FindAttr(attrs, "src");
    // A picture without a source is dropped entirely.
    if (!src || src->empty()) return;
    // The picture takes the current look, so a picture inside "<a href>" carries the link.
    TChatRun run = Look();
    run.Text.clear();
    run.Picture = true;
    run.Src = DecodeValue(*src);
    // ParsePixels yields 0 for a value it cannot read, which means not given.
    if (const auto* v = FindAttr(attrs, "width")) run.Width = ParsePixels(*v);
    if (const auto* v = FindAttr(attrs, "height")) run.Height = ParsePixels(*v);
    if (const auto* v = FindAttr(attrs, "alt")) run.Alt = DecodeValue(*v);
    cur_.Runs.push_back(std::move(run));
    // A blank right after a picture is kept. Text that follows starts a new run, because Append
    // never extends a picture.
    lastSpace_ = false;
  }

  // Filtered HTML is never deeper than the filter's bound; unfiltered input
  // is cut at the same kind of bound.
  static constexpr size_t kMaxDepth = 64;

  std::string_view html_;
  TChatPiece piece_;
  TChatParagraph cur_;
  TChatRun base_;
  std::vector<TState> stack_;
  bool lastSpace_ = true;
  // Bumped whenever the look may change or a paragraph ends.
  uint64_t lookSerial_ = 1;
  // Starts below lookSerial_, so the first Append always compares looks.
  uint64_t runLook_ = 0;
};

}  // namespace

TChatPiece ChatPieceFromFiltered(std::string_view filtered) {
  // The builder leaves Text and RunStart empty; they are filled here for every paragraph.
  TChatPiece piece = TBuilder().Run(filtered);
  for (TChatParagraph& paragraph : piece.Paragraphs) JoinChatParagraph(paragraph);
  return piece;
}

TChatPiece ChatPieceFromHtml(std::string_view html, std::string* filtered) {
  // The filter runs with default limits.
  std::string clean = CloseOpenTags(SanitizeChatHtml(html));
  TChatPiece piece = ChatPieceFromFiltered(clean);
  // Moved only after parsing, because the builder reads clean through a string_view.
  if (filtered) *filtered = std::move(clean);
  return piece;
}
