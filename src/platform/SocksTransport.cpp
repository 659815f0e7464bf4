/*
 * Opens a TCP tunnel through a SOCKS4 or SOCKS5 proxy. OpenSocksConnection connects to the proxy
 * with OpenTcpConnection, then runs that version's CONNECT handshake on the same socket with
 * SendAll and RecvExact, all under one absolute deadline and one abort check. Each handshake
 * builds its request in a string, sends it whole and reads the reply in fixed-size pieces. Any
 * refusal or malformed answer becomes a TSocketError whose message names the proxy, the target and
 * the reply bytes in hex. When the handshake throws, the socket is closed, so a caller gets either
 * a ready tunnel or an exception.
 */
#include "platform/SocksTransport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Prefix for every error message: version 5, host h and port 1080 give "SOCKS5 proxy h:1080".
std::string ProxyName(const TSocksSettings& proxy) {
  return "SOCKS" + std::to_string(proxy.Version) + " proxy " + proxy.Host + ":" + std::to_string(proxy.Port);
}

std::string Target(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// Upper-case hex pairs separated by single spaces, with none before the first: bytes 0x05 0xFF
// give "05 FF". The four-byte buffer holds a space, two digits and the terminator.
std::string HexBytes(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

// Two bytes, high byte first, as both SOCKS versions expect: 1080 (0x0438) appends 0x04 then 0x38.
// Only the low 16 bits are used, and OpenSocksConnection keeps the port within 1 to 65535.
void PutPort(std::string& out, int port) {
  out += static_cast<char>((port >> 8) & 0xFF);
  out += static_cast<char>(port & 0xFF);
}

/// The target's IPv4 address, resolved here because SOCKS4 carries no names.
std::string ResolveIPv4(const std::string& host) {
  // Asking for AF_INET only makes every result a sockaddr_in, which the cast below relies on.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // EAI_SYSTEM means the real cause is in errno, so it is reported as that errno.
  if (rc == EAI_SYSTEM) throw TSocketError::FromErrno(errno);
  // Any other failure, or a success with no result, reports the getaddrinfo code itself as the
  // error number. EAI_NONAME is used when rc is zero.
  if (rc != 0 || !found)
    throw TSocketError(rc != 0 ? rc : EAI_NONAME, std::string(gai_strerror(rc != 0 ? rc : EAI_NONAME)) +
                                                      " (" + host + ", needed as an IPv4 address for SOCKS4)");
  // Only the first result is used. Its four address bytes, already in network order, are copied
  // out before the list is freed.
  const auto* sin = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  std::string addr(reinterpret_cast<const char*>(&sin->sin_addr), 4);
  freeaddrinfo(found);
  return addr;
}

const char* Socks5ReplyText(unsigned rep) {
  switch (rep) {
    case 1: return "general SOCKS server failure";
    case 2: return "connection not allowed by ruleset";
    case 3: return "network unreachable";
    case 4: return "host unreachable";
    case 5: return "connection refused";
    case 6: return "TTL expired";
    case 7: return "command not supported";
    case 8: return "address type not supported";
    default: return "unassigned reply code";
  }
}

// Refusals map to the nearest errno so callers can tell kinds of failure apart. Codes 1, 5, 7, 8
// and any unknown code become ECONNREFUSED.
int Socks5ReplyErrno(unsigned rep) {
  switch (rep) {
    case 2: return EACCES;
    case 3: return ENETUNREACH;
    case 4: return EHOSTUNREACH;
    case 6: return ETIMEDOUT;
    default: return ECONNREFUSED;
  }
}

}  // namespace

void Socks4Handshake(int fd, const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                     const TAbortCheck& abort) {
  // Version 4, command 1 (CONNECT), two port bytes, four address bytes and a zero-terminated user
  // id that is left empty: nine bytes in all.
  std::string request;
  request += '\x04';
  request += '\x01';
  PutPort(request, port);
  // Resolution can throw before anything has been sent to the proxy.
  request += ResolveIPv4(host);
  request += '\0';  // empty user id
  SendAll(fd, request, deadlineMs, abort);

  // The reply is always eight bytes: a version byte, a status code, then a port and an address
  // that are not used here.
  std::string reply = RecvExact(fd, 8, deadlineMs, abort, ProxyName(proxy));
  unsigned version = static_cast<unsigned char>(reply[0]);
  unsigned code = static_cast<unsigned char>(reply[1]);
  // The version byte may be 0 or 4. Anything else means the peer is not speaking SOCKS4, and the
  // whole reply is shown in hex.
  if (version != 0 && version != 4)
    throw TSocketError(EPROTO, ProxyName(proxy) + " sent an answer that is not SOCKS4 (" + HexBytes(reply) + ")");
  // Code 90 is the only success. Codes 91 to 93 get their own explanation, and every refusal
  // carries ECONNREFUSED and the numeric code.
  if (code == 90) return;
  const char* why = code == 91   ? "request rejected or failed"
                    : code == 92 ? "the proxy cannot reach our identd"
                    : code == 93 ? "user id not accepted"
                                 : "unknown reply code";
  throw TSocketError(ECONNREFUSED, ProxyName(proxy) + " refused the connection to " + Target(host, port) + ": " +
                                       why + " (reply " + std::to_string(code) + ")");
}

void Socks5Handshake(int fd, const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                     const TAbortCheck& abort) {
  // The greeting is version 5 offering one method, 0 (no authentication). The explicit length 3 is
  // needed because the literal contains a NUL byte.
  SendAll(fd, std::string("\x05\x01\x00", 3), deadlineMs, abort);
  std::string choice = RecvExact(fd, 2, deadlineMs, abort, ProxyName(proxy));
  if (choice[0] != '\x05')
    throw TSocketError(EPROTO, ProxyName(proxy) + " sent an answer that is not SOCKS5 (" + HexBytes(choice) + ")");
  unsigned method = static_cast<unsigned char>(choice[1]);
  // 0xFF means the proxy accepts none of the offered methods. Any method other than 0 is refused
  // too, since no other method is implemented here.
  if (method == 0xFF)
    throw TSocketError(EPROTO, ProxyName(proxy) +
                                   " accepts none of our authentication methods (we offer only \"no "
                                   "authentication\"; answer " +
                                   HexBytes(choice) + ")");
  if (method != 0x00)
    throw TSocketError(EPROTO, ProxyName(proxy) + " asks for authentication method " + std::to_string(method) +
                                   ", which we do not offer (answer " + HexBytes(choice) + ")");

  // Version 5, command 1 (CONNECT) and a reserved zero byte, followed by the address type and the
  // address. The NUL byte again needs the explicit length.
  std::string request("\x05\x01\x00", 3);
  in_addr v4{};
  in6_addr v6{};
  // inet_pton returns 1 only on success. An IPv4 literal goes as type 1 with four bytes, and an
  // IPv6 literal as type 4 with sixteen.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    request += '\x01';
    request.append(reinterpret_cast<const char*>(&v4), 4);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    request += '\x04';
    request.append(reinterpret_cast<const char*>(&v6), 16);
  } else {
    // A name goes as type 3 with a one-byte length, so it must be 1 to 255 bytes long: an 11-byte
    // name goes as 0x03, 0x0B and its 11 bytes.
    if (host.empty() || host.size() > 255)
      throw TSocketError(EINVAL, "The host name \"" + host + "\" cannot be sent to a SOCKS5 proxy");
    request += '\x03';
    request += static_cast<char>(host.size());
    request += host;
  }
  PutPort(request, port);
  SendAll(fd, request, deadlineMs, abort);

  // Version, reply code, reserved byte and address type. rep is only acted on after the version
  // has been checked.
  std::string head = RecvExact(fd, 4, deadlineMs, abort, ProxyName(proxy));
  unsigned rep = static_cast<unsigned char>(head[1]);
  if (head[0] != '\x05')
    throw TSocketError(EPROTO, ProxyName(proxy) + " sent an answer that is not SOCKS5 (" + HexBytes(head) + ")");
  if (rep != 0)
    throw TSocketError(Socks5ReplyErrno(rep), ProxyName(proxy) + " refused the connection to " +
                                                  Target(host, port) + ": " + Socks5ReplyText(rep) + " (reply " +
                                                  std::to_string(rep) + ")");
  size_t addrLen = 0;
  // The bound address is 4 or 16 bytes, or for a name one length byte followed by that many bytes.
  // Two port bytes follow in every case, hence addrLen + 2 below.
  switch (static_cast<unsigned char>(head[3])) {
    case 1: addrLen = 4; break;
    case 4: addrLen = 16; break;
    case 3: addrLen = static_cast<unsigned char>(RecvExact(fd, 1, deadlineMs, abort, ProxyName(proxy))[0]); break;
    default:
      throw TSocketError(EPROTO, ProxyName(proxy) + " answered with an unknown address type (" + HexBytes(head) +
                                     ")");
  }
  // The bound address and port are of no use to a client; they are only read
  // so that the chat stream starts clean.
  RecvExact(fd, addrLen + 2, deadlineMs, abort, ProxyName(proxy));
}

int OpenSocksConnection(const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                        const TAbortCheck& abort) {
  // Checked before any connection is made, so a bad port costs no network traffic.
  if (port <= 0 || port > 65535) throw TSocketError(EINVAL, "Invalid port number " + std::to_string(port));
  // The deadline is absolute, so time spent reaching the proxy comes out of the handshake's share.
  int fd = OpenTcpConnection(proxy.Host, proxy.Port, deadlineMs, abort);
  try {
    // Any version other than 4 is treated as SOCKS5.
    if (proxy.Version == 4)
      Socks4Handshake(fd, proxy, host, port, deadlineMs, abort);
    else
      Socks5Handshake(fd, proxy, host, port, deadlineMs, abort);
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
}
