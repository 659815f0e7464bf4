/*
 * Tests the packet codec and the stream that puts packets back together. A packet starts with a
 * 32-bit big-endian total length and 16-bit counts N of integers and M of strings. The N integers
 * follow, the first being the type, then each string as a 16-bit length, its bytes and a zero.
 * Builders append fields and Seal finishes the packet. Readers take fields by index and never read
 * past the bytes. SplitChunk hands out whole packets from one buffer. TPacketStream holds partial
 * packets across Feed calls, and after a framing error it refuses input until Reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/TavolinCodec.h"
#include "text/WireText.h"

namespace {

// Builds a byte string from small integers, so expected packets read like a hex dump.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A sealed packet with the given integers (the first is the type) and
// already-UTF-8 strings.
std::string MakePacket(const std::vector<uint16_t>& ints, const std::vector<std::string>& strings) {
  std::string packet = BuildHeader(static_cast<uint16_t>(ints.size()), static_cast<uint16_t>(strings.size()),
                                   ints.empty() ? 0 : ints[0]);
  // With no integers there is no type field, so the two type bytes BuildHeader wrote are dropped,
  // leaving the eight-byte shape of the keep-alive reply.
  if (ints.empty()) packet.resize(8);
  for (size_t i = 1; i < ints.size(); ++i) AppendInt(packet, ints[i]);
  for (const auto& s : strings) AppendRawString(packet, s);
  // Sealed only after every field is appended, since the length in the sealed packet is its final
  // size.
  Seal(packet);
  return packet;
}

// A stream of a few packets of different shapes, the keep-alive reply among them.
std::string SampleStream() {
  // Types 610, 0 (the keep-alive), 617, 65535 and 1 cover several shapes: a header only, extra
  // integers, the largest type, a 300-byte string and a packet without strings.
  return MakePacket({610}, {"<b>hej</b>", "Pokoj"}) + KeepAliveReply() + MakePacket({617, 3, 65535}, {"nick"}) +
         MakePacket({65535}, {std::string(300, 'x')}) + MakePacket({1}, {});
}

struct TCollected {
  std::vector<std::string> packets;
  std::vector<uint16_t> types;
};

// Collects each packet SplitChunk hands out, copying its bytes so they outlive the callback.
TCollected Split(std::string_view chunk) {
  TCollected out;
  SplitChunk(chunk, [&out](const TPacketView& p) {
    out.packets.emplace_back(p.Bytes);
    out.types.push_back(p.Type);
  });
  return out;
}

}  // namespace

TEST(Codec, BuildsTheRoomListRequest) {
  // N = 1 and M = 1 with type 411 (0x019B); the length is 16 = 10 header bytes + 2 length bytes +
  // 3 letters + 1 zero.
  std::string packet = BuildHeader(1, 1, 411);
  AppendString(packet, "abc");
  Seal(packet);
  EXPECT_EQ(packet, Bytes({0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x01, 0x01, 0x9B, 0x00, 0x03, 0x61, 0x62, 0x63,
                           0x00}));
}

TEST(Codec, BuildPacketFramesIntegersAfterTheTypeAndRawStrings) {
  EXPECT_EQ(BuildPacket(411, {}, {"abc"}), Bytes({0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x01, 0x01, 0x9B, 0x00,
                                                  0x03, 0x61, 0x62, 0x63, 0x00}));
  // Strings go out as given (already UTF-8), integers follow the type.
  EXPECT_EQ(BuildPacket(615, {0x12}, {"\xC3\xA9", ""}),
            Bytes({0x00, 0x00, 0x00, 0x14, 0x00, 0x02, 0x00, 0x02, 0x02, 0x67, 0x00, 0x12, 0x00, 0x02, 0xC3, 0xA9,
                   0x00, 0x00, 0x00, 0x00}));
}

TEST(Codec, BuildsFieldsInOrder) {
  struct Case {
    const char* name;
    std::string packet;
    std::string expected;
  };
  std::string withInts = BuildHeader(3, 0, 1410);
  AppendInt(withInts, 0x1234);
  AppendInt(withInts, 65535);
  Seal(withInts);
  std::string emptyField = BuildHeader(1, 1, 410);
  AppendString(emptyField, "");
  Seal(emptyField);
  std::string polish = BuildHeader(1, 1, 410);
  // AppendString converts from Windows-1250, so BF becomes C5 BC and 80 becomes E2 82 AC. The
  // field length is 5 and the packet 10 + 2 + 5 + 1 = 18.
  AppendString(polish, "\xBF\x80");  // Windows-1250 z-dot and the euro sign
  Seal(polish);
  const Case cases[] = {
      {"integers", withInts, Bytes({0, 0, 0, 14, 0, 3, 0, 0, 0x05, 0x82, 0x12, 0x34, 0xFF, 0xFF})},
      {"empty string field counts its three bytes", emptyField, Bytes({0, 0, 0, 13, 0, 1, 0, 1, 0x01, 0x9A, 0, 0, 0})},
      {"strings go out as UTF-8", polish,
       Bytes({0, 0, 0, 18, 0, 1, 0, 1, 0x01, 0x9A, 0, 5, 0xC5, 0xBC, 0xE2, 0x82, 0xAC, 0})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.packet, c.expected) << c.name;
}

TEST(Codec, KeepAliveReplyAndHexTemplates) {
  EXPECT_EQ(KeepAliveReply(), Bytes({0, 0, 0, 8, 0, 0, 0, 0}));
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"0000000800000000", Bytes({0, 0, 0, 8, 0, 0, 0, 0})},
      {"fF7a", Bytes({0xFF, 0x7A})},
      {"41Z242", Bytes({0x41, 0x00, 0x42})},  // a pair with a non-hex character
      {"414", Bytes({0x41})},                 // odd last character ignored
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HexTemplateToBytes(c.text), c.bytes) << c.text;
}

TEST(Codec, SeventyThousandBytePacketCarriesAndReadsItsLength) {
  // 10 header bytes + (3 + 65535) + (3 + 4449) = 70000.
  std::string first(65535, 'a'), second(4449, 'b');
  first.back() = 'z';
  std::string packet = MakePacket({610}, {first, second});
  ASSERT_EQ(packet.size(), 70000u);
  // 70000 is 0x00011170, so the length uses the third header byte, beyond what 16 bits could hold.
  EXPECT_EQ(packet.substr(0, 4), Bytes({0x00, 0x01, 0x11, 0x70}));
  TPacketHeader header;
  ASSERT_TRUE(ReadHeader(packet, 0, header));
  EXPECT_EQ(header.Length, 70000u);
  EXPECT_EQ(header.N, 1);
  EXPECT_EQ(header.M, 2);
  EXPECT_EQ(header.Type, 610);
  EXPECT_EQ(ReadString(packet, 1, 1, 2), first);
  EXPECT_EQ(ReadString(packet, 2, 1, 2), second);
}

TEST(Codec, LongestStringFieldRoundTripsAndLongerOnesAreCut) {
  std::string text;
  for (int i = 0; i < 65535; ++i) text.push_back(static_cast<char>('A' + i % 26));
  std::string packet = MakePacket({610}, {text, "tail"});
  EXPECT_EQ(ReadString(packet, 1, 1, 2), text);
  EXPECT_EQ(ReadString(packet, 2, 1, 2), "tail");

  // A longer text is cut to 65535 bytes, and never inside a UTF-8 sequence.
  std::string longAscii = text + "overflow";
  std::string cut = MakePacket({610}, {longAscii});
  EXPECT_EQ(ReadString(cut, 1, 1, 1), text);

  std::string euros = std::string(65533, 'e') + "\xE2\x82\xAC";  // euro would end at 65536
  std::string cutEuro = MakePacket({610}, {euros});
  EXPECT_EQ(ReadString(cutEuro, 1, 1, 1), std::string(65533, 'e'));
  // The cut field converts back to exactly 65533 Windows-1250 bytes, with nothing left over from a
  // broken sequence.
  EXPECT_EQ(UTF8ToAnsi(ReadString(cutEuro, 1, 1, 1)).size(), 65533u);

  std::string fitting = std::string(65532, 'e') + "\xE2\x82\xAC" + "x";  // euro ends at 65535 exactly
  EXPECT_EQ(ReadString(MakePacket({610}, {fitting}), 1, 1, 1), fitting.substr(0, 65535));
}

TEST(Codec, ReadsIntegersOnlyWithinCountAndBytes) {
  // N is 3: the type 617 is integer 0, then 7 and 9 follow.
  std::string packet = MakePacket({617, 7, 9}, {"x"});
  struct Case {
    int index;
    int n;
    uint16_t value;
  };
  const Case cases[] = {
      {0, 3, 617}, {1, 3, 7}, {2, 3, 9},
      {5, 3, 0},   // beyond N
      {3, 3, 0},   // first index past N
      {-1, 3, 0},
      {40, 50, 0},  // a lying N must not read past the bytes
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInt(packet, c.index, c.n), c.value) << c.index << "/" << c.n;
}

TEST(Codec, ReadsStringsByNumberAndNeverPastTheEnd) {
  std::string packet = MakePacket({610}, {"one", "", "three"});
  struct Case {
    const char* name;
    std::string packet;
    int number, n, m;
    std::string text;
  };
  // The packet ends in "three" and its zero, so dropping 3 bytes loses "ee" and the zero, and the
  // third field runs past the end.
  std::string cutShort = packet.substr(0, packet.size() - 3);  // "three" loses its last bytes
  // 10 header bytes, 6 for "one", 3 for the empty field, then one of the third field's two length
  // bytes: 20 in all.
  std::string lengthOnly = packet.substr(0, 8 + 2 + 5 + 3 + 1);
  const Case cases[] = {
      {"first", packet, 1, 1, 3, "one"},
      {"empty field", packet, 2, 1, 3, ""},
      {"third", packet, 3, 1, 3, "three"},
      {"number 0", packet, 0, 1, 3, ""},
      {"number above M", packet, 4, 1, 3, ""},
      {"M is 0", packet, 1, 1, 0, ""},
      {"field running past the end", cutShort, 3, 1, 3, ""},
      {"fields in front of a cut one still read", cutShort, 1, 1, 3, "one"},
      {"length bytes cut in half", lengthOnly, 3, 1, 3, ""},
      {"lying M", packet, 9, 1, 9, ""},
      {"lying N", packet, 1, 400, 3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadString(c.packet, c.number, c.n, c.m), c.text) << c.name;
}

TEST(Codec, ReadAllStringsAgreesWithReadString) {
  std::string packet = MakePacket({619}, {"a", "", "ccc", std::string(1000, 'd')});
  struct Case {
    const char* name;
    std::string packet;
    int m;
    size_t count;
  };
  const Case cases[] = {
      {"whole packet", packet, 4, 4},
      {"fewer asked than there are", packet, 2, 2},
      {"lying M", packet, 60000, 4},
      {"last field cut", packet.substr(0, packet.size() - 10), 4, 3},
      {"second length cut in half", packet.substr(0, 8 + 2 + 4 + 1), 4, 1},
      {"M is 0", packet, 0, 0},
  };
  for (const auto& c : cases) {
    auto all = ReadAllStrings(c.packet, 1, c.m);
    ASSERT_EQ(all.size(), c.count) << c.name;
    // Fields beyond those ReadAllStrings found must read as empty through ReadString too. k stops
    // at 10 so the lying M of 60000 does not loop that far.
    for (int k = 1; k <= c.m && k <= 10; ++k) {
      std::string expected = k <= static_cast<int>(all.size()) ? std::string(all[k - 1]) : std::string();
      EXPECT_EQ(ReadString(c.packet, k, 1, c.m), expected) << c.name << " field " << k;
    }
  }
  EXPECT_EQ(ReadAllStrings(packet, 1, 4)[2], "ccc");
}

TEST(Codec, ReadHeaderNeedsEightBytes) {
  TPacketHeader header;
  EXPECT_FALSE(ReadHeader(Bytes({0, 0, 0, 8, 0, 0, 0}), 0, header));
  // From offset 1 only 7 bytes remain, one short of a header.
  EXPECT_FALSE(ReadHeader(KeepAliveReply(), 1, header));
  EXPECT_FALSE(ReadHeader(KeepAliveReply(), 100, header));
  ASSERT_TRUE(ReadHeader(KeepAliveReply(), 0, header));
  EXPECT_EQ(header.Length, 8u);
  EXPECT_EQ(header.N, 0);
  EXPECT_EQ(header.M, 0);
  EXPECT_EQ(header.Type, 0);

  // At offset 8 the second packet's header is read: 10 header bytes plus 4 for the "x" field make
  // 14.
  std::string two = KeepAliveReply() + MakePacket({611}, {"x"});
  ASSERT_TRUE(ReadHeader(two, 8, header));
  EXPECT_EQ(header.Type, 611);
  EXPECT_EQ(header.Length, 14u);
}

TEST(Codec, PacketDumpSlicesHexAndCharacterLines) {
  // Each byte takes two characters on both lines: hex digits above, and below the character and
  // '_'. For 0x00 and 0x0A it is two underscores.
  EXPECT_EQ(PacketDump(KeepAliveReply()), "0000000800000000<br>________________<br>");
  EXPECT_EQ(PacketDump(Bytes({0x41, 0x7E, 0x0A})), "417E0A<br>A_~___<br>");
  EXPECT_EQ(PacketDump(""), "<br><br>");

  // 51 bytes: a full slice pair, then a pair holding the last byte.
  std::string p51(51, 'Q');
  p51[50] = 'R';
  std::string hex50, chars50;
  for (int i = 0; i < 50; ++i) {
    hex50 += "51";
    chars50 += "Q_";
  }
  EXPECT_EQ(PacketDump(p51), hex50 + "<br>" + chars50 + "<br>" + "52<br>R_<br>");

  // 50 bytes fill the first pair exactly, which leaves an empty pair behind.
  EXPECT_EQ(PacketDump(std::string(50, 'Q')), hex50 + "<br>" + chars50 + "<br><br><br>");

  // 120 bytes: slices 100, 100, 40 characters.
  std::string dump = PacketDump(std::string(120, '\0'));
  EXPECT_EQ(dump, std::string(100, '0') + "<br>" + std::string(100, '_') + "<br>" + std::string(100, '0') + "<br>" +
                      std::string(100, '_') + "<br>" + std::string(40, '0') + "<br>" + std::string(40, '_') + "<br>");
}

TEST(Codec, SplitChunkHandsOutPacketsInOrder) {
  std::string a = MakePacket({610}, {"first", "room"});
  std::string b = MakePacket({612}, {"second"});
  TCollected got = Split(a + b);
  ASSERT_EQ(got.packets.size(), 2u);
  EXPECT_EQ(got.packets[0], a);
  EXPECT_EQ(got.packets[1], b);
  EXPECT_EQ(got.types, (std::vector<uint16_t>{610, 612}));

  TCollected sample = Split(SampleStream());
  EXPECT_EQ(sample.types, (std::vector<uint16_t>{610, 0, 617, 65535, 1}));
}

TEST(Codec, SplitChunkStopsAtAHeaderThatCannotBeRight) {
  std::string good = MakePacket({610}, {"x"});
  struct Case {
    const char* name;
    std::string tail;
  };
  // Each tail breaks a framing rule: a length below 8, a length too short for the header's N
  // integers, or one above 1 MiB. SplitChunk stops there, so even the good packet after it is not
  // handed out.
  const Case cases[] = {
      {"zero length", Bytes({0, 0, 0, 0, 0, 1, 0, 0, 1, 0x9A})},
      {"length 7", Bytes({0, 0, 0, 7, 0, 0, 0, 0})},
      {"length 8 with N = 1", Bytes({0, 0, 0, 8, 0, 1, 0, 0, 1, 0x9A})},
      {"above 1 MiB", Bytes({0, 0x10, 0, 1, 0, 1, 0, 0, 1, 0x9A})},
  };
  for (const auto& c : cases) {
    TCollected got = Split(good + c.tail + good);
    ASSERT_EQ(got.packets.size(), 1u) << c.name;
    EXPECT_EQ(got.packets[0], good) << c.name;
  }
  // A packet cut by the end of the chunk is not handed out half.
  for (size_t keep : {size_t{1}, size_t{5}, size_t{9}, good.size() - 1}) {
    TCollected got = Split(good + good.substr(0, keep));
    ASSERT_EQ(got.packets.size(), 1u) << keep;
    EXPECT_EQ(got.packets[0], good);
  }
}

TEST(Codec, StreamReassemblesPacketsCutAnywhere) {
  const std::string stream = SampleStream();
  // Every single cut point.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    TPacketStream s;
    std::string whole;
    // Feed appends each completed packet to whole and holds the rest; at cut 0 the first part is
    // empty.
    ASSERT_TRUE(s.Feed(std::string_view(stream).substr(0, cut), whole));
    ASSERT_TRUE(s.Feed(std::string_view(stream).substr(cut), whole));
    ASSERT_EQ(whole, stream) << "cut at " << cut;
    EXPECT_EQ(s.Pending(), 0u);
  }
  // Byte by byte: each packet appears exactly when its last byte arrives.
  TPacketStream s;
  std::string whole;
  TCollected expected = Split(stream);
  size_t boundary = 0, next = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    ASSERT_TRUE(s.Feed(std::string_view(&stream[i], 1), whole));
    // boundary is where the next expected packet starts, so its last byte is at boundary + size -
    // 1.
    if (i + 1 == boundary + expected.packets[next].size()) {
      boundary += expected.packets[next].size();
      ++next;
      EXPECT_EQ(whole.size(), boundary) << "packet " << next;
      EXPECT_EQ(s.Pending(), 0u);
    } else {
      EXPECT_EQ(whole.size(), boundary);
      // Pending counts the bytes held of the packet that is still incomplete.
      EXPECT_EQ(s.Pending(), i + 1 - boundary);
    }
  }
  EXPECT_EQ(whole, stream);
  EXPECT_EQ(Split(whole).types, expected.types);
}

TEST(Codec, StreamTakesTheHeaderOnlyKeepAliveAndAOneMebibytePacket) {
  TPacketStream s;
  std::string whole;
  ASSERT_TRUE(s.Feed(KeepAliveReply(), whole));
  EXPECT_EQ(whole, KeepAliveReply());

  // A packet exactly MaxPacketLength long must pass; replace puts a real header into its first 10
  // bytes, and Seal then writes its length.
  std::string big(TPacketStream::MaxPacketLength, 'x');
  big.replace(0, 10, BuildHeader(1, 0, 610));
  Seal(big);
  whole.clear();
  // Fed in two parts, nothing comes out before the last byte, while all 700000 bytes wait as
  // pending.
  ASSERT_TRUE(s.Feed(std::string_view(big).substr(0, 700000), whole));
  EXPECT_TRUE(whole.empty());
  EXPECT_EQ(s.Pending(), 700000u);
  ASSERT_TRUE(s.Feed(std::string_view(big).substr(700000), whole));
  EXPECT_EQ(whole, big);
}

TEST(Codec, StreamReportsFramingErrors) {
  const std::string good = MakePacket({610}, {"before"});
  struct Case {
    const char* name;
    std::string header;
  };
  // Each header is impossible: a length under 8, N integers that do not fit (12 < 8 + 3 × 2), or a
  // length above 1 MiB, 4 GiB included.
  const Case cases[] = {
      {"length 0", Bytes({0, 0, 0, 0, 0, 1, 0, 0, 0x02, 0x62})},
      {"length 3", Bytes({0, 0, 0, 3, 0, 1, 0, 0, 0x02, 0x62})},
      {"length 7", Bytes({0, 0, 0, 7, 0, 0, 0, 0})},
      {"length 8 with N = 1", Bytes({0, 0, 0, 8, 0, 1, 0, 0, 0x02, 0x62})},
      {"length 12 with N = 3", Bytes({0, 0, 0, 12, 0, 3, 0, 0, 0x02, 0x62, 0, 0})},
      {"above 1 MiB", Bytes({0, 0x10, 0, 1, 0, 1, 0, 0, 0x02, 0x62})},
      {"4 GiB", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPacketStream s;
    std::string whole;
    EXPECT_FALSE(s.Feed(good + c.header + good, whole));
    EXPECT_EQ(whole, good);  // the packet in front still comes out
    EXPECT_NE(s.Error().find("framing error"), std::string::npos) << s.Error();
    // The reported offset is where the bad header starts, right after the first good packet.
    EXPECT_NE(s.Error().find("offset " + std::to_string(good.size())), std::string::npos) << s.Error();
    // After an error nothing stays pending, not even the bytes of the good packet that followed.
    EXPECT_EQ(s.Pending(), 0u);

    // Refuses more data until reset, then works again.
    whole.clear();
    EXPECT_FALSE(s.Feed(good, whole));
    EXPECT_TRUE(whole.empty());
    // Reset clears the error together with the stream's state, so the next Feed starts at a packet
    // boundary.
    s.Reset();
    EXPECT_TRUE(s.Error().empty());
    EXPECT_TRUE(s.Feed(good, whole));
    EXPECT_EQ(whole, good);
  }
}

TEST(Codec, StreamSpotsABadHeaderEvenWhenItArrivesInPieces) {
  // The length alone already gives away a header above 1 MiB or below 8.
  for (std::string header : {Bytes({0, 0x20, 0, 0}), Bytes({0, 0, 0, 5})}) {
    TPacketStream s;
    std::string whole;
    // Three bytes cannot be judged yet. The fourth completes the length (0x00200000 is 2 MiB, 5 is
    // below 8), and that Feed fails before the rest of the header arrives.
    ASSERT_TRUE(s.Feed(header.substr(0, 3), whole));
    EXPECT_FALSE(s.Feed(header.substr(3), whole));
    EXPECT_TRUE(whole.empty());
  }
  // N needs bytes 4..5.
  TPacketStream s;
  std::string whole;
  // Length 9 with N = 1 would need 8 + 2 = 10 bytes, so the header fails as soon as byte 5
  // completes N.
  std::string header = Bytes({0, 0, 0, 9, 0, 1, 0, 0});
  ASSERT_TRUE(s.Feed(header.substr(0, 5), whole));
  EXPECT_FALSE(s.Feed(header.substr(5), whole));
}
