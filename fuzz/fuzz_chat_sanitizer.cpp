// Server HTML through the chat filter: whatever comes in, what comes out is
// balanced, within the depth bound, carries no event handler and passes the
// filter again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/ChatHtmlSanitizer.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  TChatHtmlLimits limits;
  std::string out = SanitizeChatHtml(html, limits);
  // Every tag the filter writes is its own: names of letters, attributes
  // quoted, so a plain walk over the output can check the nesting.
  std::vector<std::string> open;
  int tables = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '>') std::abort();  // a bare '>' outside a tag
    if (out[i] != '<') continue;
    size_t end = out.find('>', i);
    if (end == std::string::npos) std::abort();
    std::string tag = out.substr(i + 1, end - i - 1);
    bool closing = !tag.empty() && tag[0] == '/';
    size_t nameEnd = tag.find(' ');
    std::string name = tag.substr(closing ? 1 : 0, nameEnd == std::string::npos ? std::string::npos
                                                                                 : nameEnd - (closing ? 1 : 0));
    // Attributes: ' name="value"' each, the value free of quotes, and no
    // name an event handler.
    for (size_t at = nameEnd; at != std::string::npos && at < tag.size();) {
      if (closing || tag[at] != ' ') std::abort();
      size_t eq = tag.find("=\"", at);
      if (eq == std::string::npos) std::abort();
      std::string attr;
      for (size_t k = at + 1; k < eq; ++k) attr.push_back(Lower(tag[k]));
      if (attr.rfind("on", 0) == 0 || attr.find_first_of(" \"<") != std::string::npos) std::abort();
      size_t close = tag.find('"', eq + 2);
      if (close == std::string::npos) std::abort();
      at = close + 1;
    }
    if (closing) {
      if (open.empty() || open.back() != name) std::abort();
      open.pop_back();
    } else if (name != "br" && name != "hr" && name != "img") {
      open.push_back(name);
      if (static_cast<int>(open.size()) > limits.MaxDepth) std::abort();
      if (name == "table" && ++tables > limits.MaxTables) std::abort();
    }
    i = end;
  }
  if (!open.empty()) std::abort();
  if (SanitizeChatHtml(out, limits) != out) std::abort();
  return 0;
}
