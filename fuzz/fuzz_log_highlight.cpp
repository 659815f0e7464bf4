// A log file's contents through the log viewer's word search and highlighter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/LogFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t wordLength = 1 + data[0] % 12;
  if (size < 1 + wordLength) return 0;
  std::string_view word(reinterpret_cast<const char*>(data + 1), wordLength);
  std::string_view html(reinterpret_cast<const char*>(data + 1 + wordLength), size - 1 - wordLength);
  int hits = -1;
  std::string marked = HighlightWord(html, word, &hits);
  // Every highlight wraps one occurrence and adds exactly the span around it.
  if (hits != CountWord(html, word)) std::abort();
  if (marked.size() != html.size() + static_cast<size_t>(hits) * (kHighlightOpen.size() + 7)) std::abort();
  if (hits == 0 && marked != html) std::abort();
  // A second search for the same word finds the same pieces inside the spans.
  if (CountWord(marked, word) < hits) std::abort();
  (void)WordExcerpt(html, word);
  return 0;
}
