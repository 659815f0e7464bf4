// Throughput of the receive path: reassembling and reading room-text packets,
// and converting wire UTF-8 to Windows-1250.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/TavolinCodec.h"
#include "text/WireText.h"

namespace {

// A Polish chat line in Windows-1250, repeated up to the wanted length.
std::string PolishLine(size_t length) {
  const std::string sentence =
      "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1, a potem idziemy na piwo do \x9Cr\xF3" "dmie\x9C" "cia! ";
  std::string line;
  while (line.size() < length) line += sentence;
  line.resize(length);
  return line;
}

// A room-text packet of about 200 bytes: HTML line and room name.
std::string RoomTextPacket(int i) {
  std::string html = "<font color=#0000ff><b>Nick" + std::to_string(i % 50) + "</b>: " + PolishLine(120) + "</font>";
  std::string packet = BuildHeader(1, 2, 610);
  AppendString(packet, html);
  AppendString(packet, "Towarzyski");
  Seal(packet);
  return packet;
}

std::string RoomTextStream(int packets) {
  std::string stream;
  for (int i = 0; i < packets; ++i) stream += RoomTextPacket(i);
  return stream;
}

// Feeds the stream in 4 KiB reads, as the socket delivers it, splits what
// comes out and reads the type and both strings of every packet; with
// convert set the strings also go to Windows-1250 as the handler does.
void SplitAndRead(benchmark::State& state, bool convert) {
  const int kPackets = 2000;
  const std::string stream = RoomTextStream(kPackets);
  const size_t kRead = 4096;
  std::string whole;
  size_t packets = 0;
  for (auto _ : state) {
    TPacketStream s;
    for (size_t pos = 0; pos < stream.size(); pos += kRead) {
      whole.clear();
      s.Feed(std::string_view(stream).substr(pos, kRead), whole);
      packets += SplitChunk(whole, [convert](const TPacketView& p) {
        uint16_t type = ReadInt(p.Bytes, 0, p.N);
        std::string html = ReadString(p.Bytes, 1, p.N, p.M);
        std::string room = ReadString(p.Bytes, 2, p.N, p.M);
        if (convert) {
          html = UTF8ToAnsi(html);
          room = UTF8ToAnsi(room);
        }
        benchmark::DoNotOptimize(type);
        benchmark::DoNotOptimize(html.data());
        benchmark::DoNotOptimize(room.data());
      });
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.SetItemsProcessed(static_cast<int64_t>(packets));
  state.counters["packet_bytes"] = static_cast<double>(stream.size()) / kPackets;
}

void BM_PacketStreamSplitRead(benchmark::State& state) { SplitAndRead(state, false); }
void BM_PacketStreamSplitReadConvert(benchmark::State& state) { SplitAndRead(state, true); }

// The worst case for reassembly: a large packet arriving one byte per read.
void BM_PacketStreamByteByByte(benchmark::State& state) {
  std::string packet = BuildHeader(1, 1, 610);
  AppendRawString(packet, std::string(static_cast<size_t>(state.range(0)), 'x'));
  Seal(packet);
  std::string whole;
  for (auto _ : state) {
    TPacketStream s;
    whole.clear();
    for (char c : packet) s.Feed(std::string_view(&c, 1), whole);
    benchmark::DoNotOptimize(whole.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void BM_UTF8ToAnsiPolishLine(benchmark::State& state) {
  const std::string utf8 = AnsiToUTF8(PolishLine(500));
  for (auto _ : state) {
    std::string ansi = UTF8ToAnsi(utf8);
    benchmark::DoNotOptimize(ansi.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
  state.SetItemsProcessed(state.iterations());
  state.counters["utf8_bytes"] = static_cast<double>(utf8.size());
}

void BM_AnsiToUTF8PolishLine(benchmark::State& state) {
  const std::string ansi = PolishLine(500);
  for (auto _ : state) {
    std::string utf8 = AnsiToUTF8(ansi);
    benchmark::DoNotOptimize(utf8.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ansi.size()));
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PacketStreamSplitRead);
BENCHMARK(BM_PacketStreamSplitReadConvert);
BENCHMARK(BM_PacketStreamByteByByte)->Arg(1 << 10)->Arg(1 << 16);
BENCHMARK(BM_UTF8ToAnsiPolishLine);
BENCHMARK(BM_AnsiToUTF8PolishLine);
