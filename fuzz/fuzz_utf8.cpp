// Round-trip properties of the wire text converters on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/CodePage.h"
#include "text/WireText.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Wire text: the direct reader agrees with the detour through UTF-16.
  std::u16string wide = UTF8ToWide(bytes);
  std::string ansi = UTF8ToAnsi(bytes);
  Check(ansi == WideToAnsi(wide));
  Check(wide.size() <= bytes.size());
  if (wide.empty()) Check(ansi.empty());
  // What was read is written back in a form that reads the same.
  Check(UTF8ToWide(WideToUTF8(wide)) == wide);

  // Every 8-bit text survives the trip to the wire and back.
  Check(UTF8ToAnsi(AnsiToUTF8(bytes)) == bytes);
  Check(AnsiToWide(bytes).size() == bytes.size());

  // Every UTF-16 text survives UTF-8 and back, surrogates included.
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  std::string utf8 = WideToUTF8(units);
  Check(UTF8ToWide(utf8) == units);
  Check(UTF8ToAnsi(utf8) == WideToAnsi(units));
  return 0;
}
