/*
 * ScanHTMLTokens is a two-state scanner, inside or outside a tag. DelimitedTokens and HTMLTokens
 * only drop its tag flag, and the remaining functions convert between plain text and HTML for
 * display and logs.
 */
#include "text/HtmlTokens.h"

#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

std::vector<THTMLToken> ScanHTMLTokens(std::string_view text, char open, char close) {
  std::vector<THTMLToken> tokens;
  const size_t n = text.size();
  if (n == 0) return tokens;
  bool inTag = text[0] == open;
  std::string run;
  size_t i = 0;
  while (i < n) {
    char c = text[i];
    // A tag token keeps both delimiters. Inside a tag neither "&" nor another open character is
    // special, so "<a<b>" is one tag.
    if (inTag) {
      run.push_back(c);
      ++i;
      if (c == close) {
        tokens.push_back({std::move(run), true});
        run.clear();
        inTag = false;
      }
      continue;
    }
    if (c == open) {
      // The text run gathered so far is closed before the tag starts; an empty run is never
      // emitted.
      if (!run.empty()) tokens.push_back({std::move(run), false});
      run.assign(1, c);
      inTag = true;
      ++i;
      continue;
    }
    if (c == '&') {
      // Only the first letter of the entity is looked at; its remaining
      // characters are skipped blindly (never past the end of the text).
      size_t skip = 0;
      char decoded = 0;
      if (i + 1 < n) {
        switch (text[i + 1]) {
          case 'q': decoded = '"'; skip = 5; break;
          case 'l': decoded = '<'; skip = 3; break;
          case 'g': decoded = '>'; skip = 3; break;
          case 'a': decoded = '&'; skip = 4; break;
          default: break;
        }
      }
      // For "&lt;b&gt;", "l" gives "<" and i moves 4 to "b"; then "g" gives ">", so the run is the
      // text "<b>". An unknown letter, or "&" at the end, drops only the "&".
      if (decoded != 0) run.push_back(decoded);
      i += 1 + skip;
      continue;
    }
    run.push_back(c);
    ++i;
  }
  // A run that ends the text is kept even when an entity skip ran to its
  // end; an unterminated tag is dropped.
  if (!inTag && !run.empty()) tokens.push_back({std::move(run), false});
  return tokens;
}

std::vector<std::string> DelimitedTokens(std::string_view text, char open, char close) {
  std::vector<THTMLToken> scanned = ScanHTMLTokens(text, open, close);
  std::vector<std::string> tokens;
  tokens.reserve(scanned.size());
  for (THTMLToken& t : scanned) tokens.push_back(std::move(t.Text));
  return tokens;
}

std::vector<std::string> HTMLTokens(std::string_view text) { return DelimitedTokens(text, '<', '>'); }

std::string StripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inTag = true;
  for (char c : text) {
    if (inTag) {
      if (c == '>') inTag = false;
    } else if (c == '<') {
      inTag = true;
    } else {
      out.push_back(c);
    }
  }
  out = ReplaceAll("&lt;", "<", out);
  out = ReplaceAll("&gt;", ">", out);
  out = ReplaceAll("&quot;", "\"", out);
  out = ReplaceAll("&lt;", "<", out);
  out = ReplaceAll("&nbsp;", " ", out);
  return out;
}

std::string HTMLLogRecord(std::string_view html) {
  std::string record = CloseOpenTags(html);
  // The line break goes after the closing tags, so each record ends with its own tags balanced.
  record += "<BR>\r\n";
  return record;
}

std::string HTMLText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each byte is escaped once in a single pass, so "&lt;" in plain text becomes "&amp;lt;" and
  // shows as typed.
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}
