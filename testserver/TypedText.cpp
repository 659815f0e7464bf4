#include "TypedText.h"

#include <algorithm>
#include <cctype>

std::string TypedTextToHtml(const std::string& text) {
  auto isEffect = [&](size_t i) -> size_t {
    for (const char* tag : {"<B>", "<I>", "<U>", "<b>", "<i>", "<u>"})
      if (text.compare(i, 3, tag) == 0) return 3;
    // A colour tag is "<#", six hex digits and '>' at offset 8. For example, "<#00ff80>" is 9
    // bytes, so 9 are copied.
    if (text.compare(i, 2, "<#") == 0 && i + 8 < text.size() && text[i + 8] == '>' &&
        std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 8,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
      return 9;
    return 0;
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The effect test runs first, so a tag in front of an address stays markup. isEffect is only
    // asked at a '<'.
    if (size_t n = text[i] == '<' ? isEffect(i) : 0) {
      out.append(text, i, n);
      i += n;
    } else if (text.compare(i, 7, "http://") == 0 || text.compare(i, 8, "https://") == 0) {
      // An address ends at a blank, tab, '<', '>' or '"', or else at the end of the text.
      size_t end = text.find_first_of(" \t<>\"", i);
      if (end == std::string::npos) end = text.size();
      std::string url = text.substr(i, end - i);
      out += "<a href=\"" + url + "\">" + url + "</a>";
      i = end;
    } else {
      char c = text[i++];
      out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    }
  }
  return out;
}
