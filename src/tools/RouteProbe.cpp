/*
 * Sends ICMP echo requests with a chosen time-to-live and reports the first answer that belongs to
 * each one. OpenEchoProber opens the socket and hands it to a TSocketProber, which owns it and
 * closes it on destruction. Probe sets the TTL, builds a request from the prober's random
 * identifier and a process-wide sequence number, sends it and polls until the deadline, passing
 * each readable packet to ReadDatagram or, on a raw socket, to ReadRaw and ParseRawEchoAnswer;
 * packets that are not its answer are read, dropped and the wait goes on.
 */
#include "tools/RouteProbe.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>

#include "platform/SocketTransport.h"

namespace {

// With the 8-byte ICMP header each request is 40 bytes.
constexpr size_t kPayloadBytes = 32;

std::string AddressText(in_addr a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

/// Sequence numbers shared by every prober of the process, so a late answer
/// to an earlier trace is never taken for the current probe's.
uint16_t NextSequence() {
  // Starts at a random value; fetch_add returns the value before adding and wraps from 65535 to 0.
  static std::atomic<uint16_t> sequence{static_cast<uint16_t>(std::random_device{}())};
  return sequence.fetch_add(1);
}

std::string EchoRequest(uint16_t id, uint16_t sequence) {
  std::string packet(sizeof(icmphdr) + kPayloadBytes, '\0');
  auto* h = reinterpret_cast<icmphdr*>(packet.data());
  h->type = ICMP_ECHO;
  h->code = 0;
  h->un.echo.id = htons(id);
  h->un.echo.sequence = htons(sequence);
  for (size_t i = 0; i < kPayloadBytes; ++i) packet[sizeof(icmphdr) + i] = static_cast<char>('a' + i % 23);
  // Computed last, over the whole packet while its checksum field is still zero from the string's
  // fill; IcmpChecksum already returns network byte order.
  h->checksum = IcmpChecksum(reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
  return packet;
}

TEchoReplyKind KindOfType(int type) {
  switch (type) {
    case ICMP_ECHOREPLY:
      return TEchoReplyKind::EchoReply;
    case ICMP_DEST_UNREACH:
      return TEchoReplyKind::Unreachable;
    case ICMP_TIME_EXCEEDED:
      return TEchoReplyKind::TtlExceeded;
    default:
      // Parameter problems, source quench, redirects and unknown types all count as Error.
      return TEchoReplyKind::Error;
  }
}

class TSocketProber : public TEchoProber {
 public:
  TSocketProber(int fd, bool raw) : fd_(fd), raw_(raw) {
    std::random_device rd;
    id_ = static_cast<uint16_t>(rd());
  }
  ~TSocketProber() override { ::close(fd_); }

  TEchoResult Probe(uint32_t target, int ttl, int timeoutMs) override {
    // Set on every probe, since the caller may change ttl between probes on the same socket.
    if (::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) throw TSocketError::FromErrno(errno);
    const uint16_t sequence = NextSequence();
    const std::string packet = EchoRequest(id_, sequence);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target;
    // Timed from before sending, so ElapsedMs includes the send.
    const int64_t start = MonotonicMs();
    if (::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
      int err = errno;
      // The local stack knows no way there: that is the first hop's
      // "unreachable", not a fault of the probe.
      if (err == ENETUNREACH || err == EHOSTUNREACH) {
        // Returned at once, with ElapsedMs 0 and the default address.
        TEchoResult r;
        r.Kind = TEchoReplyKind::Unreachable;
        return r;
      }
      throw TSocketError::FromErrno(err);
    }
    const int64_t deadline = start + timeoutMs;
    for (;;) {
      // The wait is recomputed after each unrelated packet: with timeoutMs 1000 and a stray packet
      // read at 300 ms, poll waits about 700 more.
      int64_t left = deadline - MonotonicMs();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      int n = ::poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw TSocketError::FromErrno(errno);
      if (n == 0) break;
      TEchoResult r;
      // On a datagram socket POLLERR means the error queue holds an entry, such as an ICMP error;
      // otherwise the normal queue is read.
      bool matched = raw_ ? ReadRaw(sequence, r) : ReadDatagram(sequence, (p.revents & POLLERR) != 0, r);
      if (matched) {
        r.ElapsedMs = static_cast<int>(MonotonicMs() - start);
        return r;
      }
    }
    TEchoResult r;
    r.Kind = TEchoReplyKind::TimedOut;
    r.ElapsedMs = static_cast<int>(MonotonicMs() - start);
    return r;
  }

 private:
  /// The kernel has already matched the identifier (it is the socket's
  /// "port"); errors come from the error queue with the original request.
  bool ReadDatagram(uint16_t sequence, bool fromErrorQueue, TEchoResult& r) {
    unsigned char data[1500];
    char control[512];
    sockaddr_in from{};
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // Non-blocking, so an empty queue gives EAGAIN and false instead of outlasting the deadline.
    ssize_t n = ::recvmsg(fd_, &msg, (fromErrorQueue ? MSG_ERRQUEUE : 0) | MSG_DONTWAIT);
    if (n < 0) {
      if (!fromErrorQueue && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // Without IP_RECVERR's queue the kernel may report the error here.
        r.Kind = TEchoReplyKind::Error;
        return true;
      }
      return false;
    }
    if (static_cast<size_t>(n) < sizeof(icmphdr)) return false;
    const auto* h = reinterpret_cast<const icmphdr*>(data);
    // This drops answers to older probes on both queues; from the error queue the packet read is
    // our own request, so its sequence is checked.
    if (ntohs(h->un.echo.sequence) != sequence) return false;
    const sock_extended_err* ee = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != IPPROTO_IP) continue;
      // Present because OpenDatagram turned on IP_RECVTTL.
      if (c->cmsg_type == IP_TTL) {
        int ttl = 0;
        std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        r.ReplyTtl = ttl;
      } else if (c->cmsg_type == IP_RECVERR) {
        ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
      }
    }
    if (!fromErrorQueue) {
      if (h->type != ICMP_ECHOREPLY) return false;
      r.Kind = TEchoReplyKind::EchoReply;
      r.Address = AddressText(from.sin_addr);
      return true;
    }
    // An error queue entry without the extended error cannot be classified and is skipped.
    if (!ee) return false;
    if (ee->ee_origin == SO_EE_ORIGIN_ICMP) {
      r.Kind = KindOfType(ee->ee_type);
      // An echo reply type cannot be an error report, so it is reported as Error.
      if (r.Kind == TEchoReplyKind::EchoReply) r.Kind = TEchoReplyKind::Error;
      // The offender is the host that sent the ICMP error; the address keeps its default if it is
      // not IPv4.
      const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(ee));
      if (offender->sin_family == AF_INET) r.Address = AddressText(offender->sin_addr);
    } else {
      // Errors raised by the local stack carry no ICMP type, only an errno.
      r.Kind = ee->ee_errno == ENETUNREACH || ee->ee_errno == EHOSTUNREACH ? TEchoReplyKind::Unreachable
                                                                           : TEchoReplyKind::Error;
    }
    return true;
  }

  /// Every ICMP packet of the host arrives here; ParseRawEchoAnswer picks
  /// ours.
  bool ReadRaw(uint16_t sequence, TEchoResult& r) {
    unsigned char data[1500];
    ssize_t n = ::recv(fd_, data, sizeof data, MSG_DONTWAIT);
    if (n <= 0) return false;
    return ParseRawEchoAnswer(data, static_cast<size_t>(n), id_, sequence, r);
  }

  int fd_;
  bool raw_;
  uint16_t id_ = 0;
};

int OpenDatagram() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  int on = 1;
  // IP_RECVERR sends ICMP errors to the error queue that ReadDatagram reads; IP_RECVTTL adds the
  // reply's TTL as control data.
  if (::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0 ||
      ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0) {
    // errno is saved across close so the caller sees the setsockopt failure.
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

bool ParseRawEchoAnswer(const unsigned char* data, size_t size, uint16_t id, uint16_t sequence,
                        TEchoResult& r) {
  if (size < sizeof(iphdr)) return false;
  iphdr ip;
  std::memcpy(&ip, data, sizeof ip);
  // ihl counts 32-bit words: 5 gives a 20-byte header, more means options, less is malformed.
  const size_t ipLen = ip.ihl * 4u;
  if (ipLen < sizeof(iphdr) || size < ipLen + sizeof(icmphdr)) return false;
  icmphdr h;
  std::memcpy(&h, data + ipLen, sizeof h);
  if (h.type == ICMP_ECHOREPLY) {
    if (ntohs(h.un.echo.id) != id || ntohs(h.un.echo.sequence) != sequence) return false;
  } else if (h.type == ICMP_DEST_UNREACH || h.type == ICMP_TIME_EXCEEDED || h.type == ICMP_PARAMETERPROB ||
             h.type == ICMP_SOURCE_QUENCH || h.type == ICMP_REDIRECT) {
    // The error quotes the IP header of our request and its first 8 bytes.
    const size_t inner = ipLen + sizeof(icmphdr);
    // Without options an error answer needs at least 20 + 8 + 20 + 8 = 56 bytes: outer header,
    // error header, quoted IP header and the request's first 8 bytes.
    if (size < inner + sizeof(iphdr)) return false;
    iphdr quoted;
    std::memcpy(&quoted, data + inner, sizeof quoted);
    const size_t quotedLen = quoted.ihl * 4u;
    if (quoted.protocol != IPPROTO_ICMP || quotedLen < sizeof(iphdr) || size < inner + quotedLen + 8)
      return false;
    icmphdr request;
    std::memcpy(&request, data + inner + quotedLen, sizeof request);
    if (request.type != ICMP_ECHO || ntohs(request.un.echo.id) != id ||
        ntohs(request.un.echo.sequence) != sequence)
      return false;
  } else {
    return false;  // our own requests on loopback, other programs' traffic
  }
  in_addr from{};
  from.s_addr = ip.saddr;
  // The address is the outer packet's source: the target for an echo reply, the reporting host for
  // an error.
  r.Kind = KindOfType(h.type);
  r.Address = AddressText(from);
  r.ReplyTtl = ip.ttl;
  return true;
}

uint16_t IcmpChecksum(const unsigned char* data, size_t size) {
  uint32_t sum = 0;
  // Sums the bytes as big-endian 16-bit words; an odd last byte gets a zero low byte.
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The loop before folds carries back in, so 0x1A0005 becomes 0x0005 + 0x1A = 0x1F; the
  // complement is then put in network order so it can be stored into the packet as is.
  return htons(static_cast<uint16_t>(~sum));
}

std::unique_ptr<TEchoProber> OpenEchoProber(TEchoSocketKind kind) {
  int datagramErr = 0;
  // Any and Datagram try the datagram socket first; its errno is kept for the final message.
  if (kind != TEchoSocketKind::Raw) {
    int fd = OpenDatagram();
    if (fd >= 0) return std::make_unique<TSocketProber>(fd, false);
    datagramErr = errno;
  }
  if (kind != TEchoSocketKind::Datagram) {
    int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) return std::make_unique<TSocketProber>(fd, true);
    if (kind == TEchoSocketKind::Raw) throw TSocketError(errno, "Brak gniazda ICMP: " + ErrnoText(errno));
  }
  // Reached for Any when both sockets fail, or for Datagram; it reports the datagram socket's
  // errno, or EPERM when none was recorded.
  throw TSocketError(datagramErr ? datagramErr : EPERM,
                     "Brak uprawnie\xF1 do wysy\xB3\x61nia ping\xF3w ICMP (net.ipv4.ping_group_range "
                     "nie obejmuje tej grupy, brak CAP_NET_RAW)");
}
