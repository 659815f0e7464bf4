// The settings file reader: never crashes, and whatever it accepts is
// written back in a form that reads back to exactly the same data with no
// bad line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TRegParseResult first = ParseRegFile(text);
  std::string written = FormatRegFile(first.Data);
  TRegParseResult second = ParseRegFile(written);
  if (second.BadLines != 0 || !second.HeaderFound || !(second.Data == first.Data)) std::abort();
  if (FormatRegFile(second.Data) != written) std::abort();
  return 0;
}
