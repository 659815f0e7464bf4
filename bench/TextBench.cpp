// The token scan and the tag stripper run on every room line shown, logged
// and checked by the notice chain, and so does the check for the user's
// nick; this measures them on a typical line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/NickMentions.h"
#include "text/TextFunctions.h"

namespace {

// About 500 bytes: nick in a coloured font, bold and italic runs, entities
// and a link, as the server sends a busy room line.
std::string ChatLine() {
  std::string line =
      "<font color=\"#808080\">[12:34:56] </font><b><font color=\"#0000FF\">Kowalski</font></b>"
      "<font color=\"#000000\">: </font><font color=\"#FF8000\">czesc wszystkim &quot;na&quot; "
      "kanale &lt;Krakow&gt; &amp; okolice, kto idzie dzis wieczorem na koncert?&nbsp;</font>"
      "<i><font color=\"#008000\">zobaczcie </font></i><a href=\"http://www.example.com/k.html\" "
      "target=\"_blank\">http://www.example.com/k.html</a><font color=\"#FF0000\"> &lt;3 "
      "</font><u>podkreslenie</u><font color=\"#123456\">i jeszcze troche tekstu, zeby linia "
      "miala typowa dlugosc dla rozmowy w pokoju &gt;&gt; koniec</font>";
  return line;
}

void BM_HTMLTokens(benchmark::State& state) {
  const std::string line = ChatLine();
  for (auto _ : state) {
    auto tokens = HTMLTokens(line);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
  state.counters["line_bytes"] = static_cast<double>(line.size());
}
BENCHMARK(BM_HTMLTokens);

void BM_StripTags(benchmark::State& state) {
  const std::string line = ChatLine();
  for (auto _ : state) {
    auto plain = StripTags(line);
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_StripTags);

void BM_CloseOpenTags(benchmark::State& state) {
  const std::string line = ChatLine() + "<b><font color=red>unclosed";
  for (auto _ : state) {
    auto closed = CloseOpenTags(line);
    benchmark::DoNotOptimize(closed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CloseOpenTags);

// Whether a room line names the user runs on every room line shown; the
// signed line below names nobody, so the whole message is searched for the
// nick and for each listed word.
void BM_LineMentions(benchmark::State& state) {
  const std::string line = "<b><font color=\"#0000FF\">Kowalski</font></b>: " + ChatLine();
  std::vector<std::string> words;
  for (int k = 0; k < state.range(0); ++k) words.push_back("slowo" + std::to_string(k));
  for (auto _ : state) {
    bool named = LineMentions(line, "Zenek", words);
    benchmark::DoNotOptimize(named);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_LineMentions)->Arg(0)->Arg(5);

}  // namespace
