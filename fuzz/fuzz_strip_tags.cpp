// Server text through the tag stripper.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string plain = StripTags(text);
  // Decoding only shortens the text, and no tag bracket from the source can
  // survive: every "<" left was decoded from an entity, which costs an "&".
  if (plain.size() > size) std::abort();
  size_t lt = 0, amp = 0;
  for (char c : plain) lt += c == '<';
  for (char c : text) amp += c == '&';
  if (lt > amp) std::abort();
  return 0;
}
