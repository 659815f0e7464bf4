#pragma once
// ICMP echo with a chosen time-to-live, for the trace route. Linux offers two
// ways: the unprivileged datagram ICMP socket (allowed to the groups in
// net.ipv4.ping_group_range; errors such as "time exceeded" arrive on the
// socket's error queue through IP_RECVERR) and the raw ICMP socket (needs
// CAP_NET_RAW; every ICMP packet of the host arrives and is matched by our
// identifier). The datagram socket is tried first.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/SocketError.h"

/// The five kinds of answer a probe can get.
enum class TEchoReplyKind {
  EchoReply,    ///< the target answered
  Error,        ///< anything else, or the request could not be sent
  TimedOut,     ///< nothing came within the wait
  Unreachable,  ///< destination unreachable (network, host, port, ...)
  TtlExceeded,  ///< a router on the way dropped it
};

struct TEchoResult {
  TEchoReplyKind Kind = TEchoReplyKind::Error;
  /// The replying address; "0.0.0.0" when nobody replied.
  std::string Address = "0.0.0.0";
  /// Time-to-live of the reply's IP header; 0 when unknown.
  int ReplyTtl = 0;
  /// Milliseconds from sending to the reply (or to giving up).
  int ElapsedMs = 0;
};

class TEchoProber {
 public:
  virtual ~TEchoProber() = default;
  /// Sends one echo request to target (IPv4, network byte order) with ttl
  /// and waits up to timeoutMs for its answer. Throws TSocketError when the
  /// request cannot be sent.
  virtual TEchoResult Probe(uint32_t target, int ttl, int timeoutMs) = 0;
};

enum class TEchoSocketKind { Any, Datagram, Raw };

/// Opens the ICMP socket: kind Any tries the datagram socket, then the raw
/// one. Throws TSocketError whose text says why neither can be used.
std::unique_ptr<TEchoProber> OpenEchoProber(TEchoSocketKind kind = TEchoSocketKind::Any);

/// One packet as a raw ICMP socket delivers it (IP header first): true when
/// it answers our echo request (identifier id, sequence sequence) - the echo
/// reply itself, or an ICMP error quoting the request - with kind, address
/// and reply time-to-live filled in. Anything else, truncated packets
/// included, gives false.
bool ParseRawEchoAnswer(const unsigned char* data, size_t size, uint16_t id, uint16_t sequence,
                        TEchoResult& result);

/// Internet checksum (RFC 1071) of the bytes.
uint16_t IcmpChecksum(const unsigned char* data, size_t size);
