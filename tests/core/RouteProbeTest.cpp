// The raw ICMP socket's packet matching, on packets built here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>

#include <cstring>
#include <string>

#include "tools/RouteProbe.h"

namespace {

// Builds an IPv4 header of ihlWords 32-bit words. Only the first 20 bytes come from iphdr, so
// ihlWords 6 yields 24 bytes with four zero option bytes after them. Total length and checksum
// stay zero.
std::string IpHeader(const char* from, int ttl, int protocol, int ihlWords = 5) {
  std::string bytes(static_cast<size_t>(ihlWords) * 4, '\0');
  iphdr h{};
  h.version = 4;
  h.ihl = static_cast<unsigned>(ihlWords);
  h.ttl = static_cast<uint8_t>(ttl);
  h.protocol = static_cast<uint8_t>(protocol);
  inet_pton(AF_INET, from, &h.saddr);
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

// An 8-byte ICMP header with id and sequence in network order and a zero checksum.
std::string Icmp(int type, uint16_t id, uint16_t sequence) {
  icmphdr h{};
  h.type = static_cast<uint8_t>(type);
  h.un.echo.id = htons(id);
  h.un.echo.sequence = htons(sequence);
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

/// An ICMP error from a router that quotes an echo request.
std::string ErrorQuoting(int type, const char* router, uint16_t id, uint16_t sequence, int ihlWords = 5) {
  // Layout: the router's outer header (TTL 63), the error header with id and sequence 0, then the
  // quoted request's own header (TTL 1) and echo header carrying the id and sequence to match.
  // With ihlWords 6 the quoted echo header starts 4 bytes later, so the matcher must honour the
  // quoted header's length.
  return IpHeader(router, 63, IPPROTO_ICMP) + Icmp(type, 0, 0) +
         IpHeader("10.0.0.1", 1, IPPROTO_ICMP, ihlWords) + Icmp(ICMP_ECHO, id, sequence);
}

}  // namespace

TEST(RouteProbe, RawAnswersAreMatchedToOurRequest) {
  // The trailing "payload" shows that bytes after the echo header are allowed. Cut to 22 bytes,
  // the same reply holds 20 IP bytes and only 2 of the 8 ICMP bytes.
  const std::string reply = IpHeader("10.0.3.2", 62, IPPROTO_ICMP) + Icmp(ICMP_ECHOREPLY, 77, 5) + "payload";
  // Dropping this packet's last byte leaves the quoted echo header one byte short.
  const std::string exceeded = ErrorQuoting(ICMP_TIME_EXCEEDED, "10.0.1.1", 77, 5);
  struct Case {
    const char* name;
    std::string packet;
    bool ours;
    TEchoReplyKind kind;
    const char* address;
    int ttl;
  } cases[] = {
      {"echo reply", reply, true, TEchoReplyKind::EchoReply, "10.0.3.2", 62},
      {"time exceeded", exceeded, true, TEchoReplyKind::TtlExceeded, "10.0.1.1", 63},
      {"unreachable", ErrorQuoting(ICMP_DEST_UNREACH, "10.0.1.1", 77, 5), true, TEchoReplyKind::Unreachable,
       "10.0.1.1", 63},
      {"parameter problem", ErrorQuoting(ICMP_PARAMETERPROB, "10.0.1.1", 77, 5), true, TEchoReplyKind::Error,
       "10.0.1.1", 63},
      {"quoted header with options", ErrorQuoting(ICMP_TIME_EXCEEDED, "10.0.2.1", 77, 5, 6), true,
       TEchoReplyKind::TtlExceeded, "10.0.2.1", 63},
      {"another program's reply", IpHeader("10.0.3.2", 62, IPPROTO_ICMP) + Icmp(ICMP_ECHOREPLY, 78, 5), false,
       TEchoReplyKind::Error, "0.0.0.0", 0},
      {"an earlier probe's reply", IpHeader("10.0.3.2", 62, IPPROTO_ICMP) + Icmp(ICMP_ECHOREPLY, 77, 4),
       false, TEchoReplyKind::Error, "0.0.0.0", 0},
      {"our own request on loopback", IpHeader("127.0.0.1", 64, IPPROTO_ICMP) + Icmp(ICMP_ECHO, 77, 5), false,
       TEchoReplyKind::Error, "0.0.0.0", 0},
      {"error quoting someone else", ErrorQuoting(ICMP_TIME_EXCEEDED, "10.0.1.1", 99, 5), false,
       TEchoReplyKind::Error, "0.0.0.0", 0},
      {"error cut inside the quote", exceeded.substr(0, exceeded.size() - 1), false, TEchoReplyKind::Error,
       "0.0.0.0", 0},
      {"no ICMP header", reply.substr(0, 22), false, TEchoReplyKind::Error, "0.0.0.0", 0},
      {"header length below 20",
       IpHeader("10.0.3.2", 62, IPPROTO_ICMP, 5).replace(0, 1, 1, '\x44') + Icmp(ICMP_ECHOREPLY, 77, 5),
       false, TEchoReplyKind::Error, "0.0.0.0", 0},
      {"empty", std::string(), false, TEchoReplyKind::Error, "0.0.0.0", 0},
  };
  for (const auto& c : cases) {
    TEchoResult r;
    EXPECT_EQ(ParseRawEchoAnswer(reinterpret_cast<const unsigned char*>(c.packet.data()), c.packet.size(), 77,
                                 5, r),
              c.ours)
        << c.name;
    EXPECT_EQ(r.Kind, c.kind) << c.name;
    EXPECT_EQ(r.Address, c.address) << c.name;
    EXPECT_EQ(r.ReplyTtl, c.ttl) << c.name;
  }
}

TEST(RouteProbe, ChecksumOfAnEchoRequest) {
  // RFC 1071's example words 00 01 f2 03 f4 f5 f6 f7 sum to ddf2; the
  // checksum is its complement, in network order.
  const unsigned char words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  EXPECT_EQ(ntohs(IcmpChecksum(words, sizeof words)), 0x220d);
  // A packet carrying its checksum sums to zero; an odd length pads a zero.
  unsigned char packet[9] = {8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01, 0x61};
  uint16_t sum = IcmpChecksum(packet, sizeof packet);
  // The sum is stored exactly as returned, so re-summing the packet with its checksum in place
  // must give zero.
  std::memcpy(packet + 2, &sum, 2);
  EXPECT_EQ(IcmpChecksum(packet, sizeof packet), 0);
}
