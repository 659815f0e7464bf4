// Server HTML into the chat view's paragraphs, both through the filter and
// raw: whatever comes in, the runs are well formed (no empty text run, no
// two neighbours with one look, blanks collapsed, no control characters, no
// broken surrogate pairs) and a rule holds no runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/ChatRuns.h"

namespace {

void Check(const TChatPiece& piece) {
  for (const TChatParagraph& p : piece.Paragraphs) {
    if (p.Rule && !p.Runs.empty()) std::abort();
    std::u16string text = ChatParagraphText(p);
    if (p.Text != text || p.RunStart.size() != p.Runs.size()) std::abort();
    if (!text.empty() && (text.front() == u' ' || text.back() == u' ')) std::abort();
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c < 0x20 || c == 0x7F) std::abort();
      if (c == u' ' && i + 1 < text.size() && text[i + 1] == u' ') std::abort();
      if (c >= 0xD800 && c < 0xDC00) {
        if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) std::abort();
        ++i;
      } else if (c >= 0xDC00 && c <= 0xDFFF) {
        std::abort();
      }
    }
    for (size_t r = 0; r < p.Runs.size(); ++r) {
      const TChatRun& run = p.Runs[r];
      if (run.Picture ? (run.Src.empty() || !run.Text.empty()) : run.Text.empty()) std::abort();
      if (run.FontSize < 0 || run.FontSize > 7) std::abort();
      size_t start = static_cast<size_t>(p.RunStart[r]);
      size_t length = run.Picture ? 1 : run.Text.size();
      if (start + length > text.size() || (r + 1 == p.Runs.size() && start + length != text.size())) std::abort();
      if (r + 1 < p.Runs.size() && static_cast<size_t>(p.RunStart[r + 1]) != start + length) std::abort();
      if (run.Picture ? text[start] != u'\uFFFC' : text.compare(start, length, run.Text) != 0) std::abort();
      if (r > 0 && !run.Picture && !p.Runs[r - 1].Picture && run.SameLook(p.Runs[r - 1])) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  Check(ChatPieceFromHtml(html));
  Check(ChatPieceFromFiltered(html));
  return 0;
}
