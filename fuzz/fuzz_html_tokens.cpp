// Chat HTML from the server through the token scans. The first byte picks the
// delimiters for the delimited scan so that both paths see arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<THTMLToken> scanned = ScanHTMLTokens(text);
  std::vector<std::string> tokens = HTMLTokens(text);
  if (tokens.size() != scanned.size()) std::abort();
  size_t total = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t.empty() || t != scanned[i].Text) std::abort();
    // A tag is whole; the output never grows beyond the input.
    if (scanned[i].IsTag && (t.front() != '<' || t.back() != '>')) std::abort();
    total += t.size();
  }
  if (total > size) std::abort();

  if (size >= 2) {
    char open = static_cast<char>(data[0]);
    char close = static_cast<char>(data[1]);
    std::vector<std::string> delimited = DelimitedTokens(text.substr(2), open, close);
    size_t delimitedTotal = 0;
    for (const std::string& t : delimited) {
      if (t.empty()) std::abort();
      delimitedTotal += t.size();
    }
    if (delimitedTotal > size - 2) std::abort();
  }
  return 0;
}
