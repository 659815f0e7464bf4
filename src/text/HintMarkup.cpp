/*
 * Reads hint markup in one pass: text up to the next "<" becomes a Words run styled by the bold
 * and underline depths and the top of a colour stack. Each tag either changes that state or adds a
 * layout run. Tag values come through Attribute and Number, so a malformed value gives empty text
 * or 0 rather than an error. Entities in text are kept as written.
 */
#include "text/HintMarkup.h"

#include <algorithm>

#include "text/TextFunctions.h"

namespace {

/// The value of name="..." (or name=value) inside a tag, case ignored.
std::string Attribute(const std::string& tag, std::string_view name) {
  // The name is searched in a lower-cased copy whose offsets are then used in tag itself, so case
  // is ignored for the name only. The first "name=" anywhere in the tag is taken.
  std::string lower = LowerCaseAscii(tag);
  size_t at = lower.find(std::string(name) + "=");
  if (at == std::string::npos) return {};
  size_t v = at + name.size() + 1;
  // A quoted value runs to the matching quote, or to the end when that quote is missing. An
  // unquoted value runs to the next blank or tab.
  if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
    char quote = tag[v];
    size_t end = tag.find(quote, v + 1);
    return tag.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
  }
  size_t end = tag.find_first_of(" \t", v);
  return tag.substr(v, end == std::string::npos ? std::string::npos : end - v);
}

int Number(std::string_view text) {
  long n = 0;
  bool any = false;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    any = true;
    // Clamped at every digit, so "99999" gives 4096 without overflow. Reading stops at the first
    // non-digit, so "12px" gives 12 and "px" gives 0.
    n = std::min(4096L, n * 10 + (c - '0'));
  }
  return any ? static_cast<int>(n) : 0;
}

}  // namespace

std::vector<THintRun> ParseHintMarkup(std::string_view markup) {
  std::vector<THintRun> runs;
  // These are depths, not flags: in "<B><B>a</B>b" the b stays bold. A surplus closing tag cannot
  // drive a depth below 0.
  int bold = 0, underline = 0;
  std::vector<uint32_t> colors;
  auto push = [&](THintRun run) {
    if (runs.size() < MaxHintRuns) runs.push_back(std::move(run));
  };
  size_t i = 0;
  while (i < markup.size() && runs.size() < MaxHintRuns) {
    if (markup[i] != '<') {
      size_t end = markup.find('<', i);
      if (end == std::string_view::npos) end = markup.size();
      THintRun run;
      run.Text = std::string(markup.substr(i, end - i));
      run.Bold = bold > 0;
      run.Underline = underline > 0;
      run.HasColor = !colors.empty();
      run.Color = colors.empty() ? 0 : colors.back();
      push(std::move(run));
      i = end;
      continue;
    }
    size_t close = markup.find('>', i);
    if (close == std::string_view::npos) break;
    std::string tag(markup.substr(i + 1, close - i - 1));
    i = close + 1;
    size_t nameEnd = tag.find_first_of(" \t");
    std::string name = UpperCaseAscii(tag.substr(0, nameEnd));
    THintRun run;
    if (name == "B") {
      ++bold;
    } else if (name == "/B") {
      bold = std::max(0, bold - 1);
    } else if (name == "U") {
      ++underline;
    } else if (name == "/U") {
      underline = std::max(0, underline - 1);
    } else if (name == "FONT") {
      std::string color = Attribute(tag, "color");
      // A FONT without a colour repeats the current one, so its /FONT pops only its own entry.
      colors.push_back(color.empty() ? (colors.empty() ? 0 : colors.back()) : ColorFromHex(color));
    } else if (name == "/FONT") {
      if (!colors.empty()) colors.pop_back();
    } else if (name == "BR") {
      run.Kind = THintRun::Break;
      push(run);
    } else if (name == "HR") {
      run.Kind = THintRun::Rule;
      push(run);
    } else if (name == "IND") {
      run.Kind = THintRun::Indent;
      run.Value = Number(Attribute(tag, "x"));
      push(run);
    } else if (name == "IMG") {
      std::string src = Attribute(tag, "src");
      if (LowerCaseAscii(src.substr(0, 4)) == "idx:") {
        run.Kind = THintRun::Image;
        run.Value = Number(src.substr(4));
        push(run);
      }
    }
    // Colour nesting is bounded by the text length; keep it small anyway.
    if (colors.size() > 64) colors.erase(colors.begin());
  }
  return runs;
}
