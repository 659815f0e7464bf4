// Server HTML through the closing of unbalanced tags, which feeds every view
// and every log record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/PageTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  std::string closed = CloseOpenTags(html);
  // The text itself is kept; only closing tags follow it, at most one of at
  // most 7 bytes per opening tag of at least 3 bytes.
  if (closed.size() < size || closed.compare(0, size, html) != 0) std::abort();
  if (closed.size() > size + 7 * (size / 3)) std::abort();
  // When the text ends cleanly (no tag left open, no entity that could skip
  // into what follows), the closings appended are seen as tags themselves and
  // closing again changes nothing.
  bool cleanEnd = !html.empty() && html.back() == '>' &&
                  html.substr(size > 6 ? size - 6 : 0).find('&') == std::string_view::npos;
  if (cleanEnd && CloseOpenTags(closed) != closed) std::abort();
  return 0;
}
