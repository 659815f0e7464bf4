#pragma once
// SOCKS4 and SOCKS5 (RFC 1928, no authentication) tunnels for the connection
// thread. A refusal or an answer we cannot use ends in a TSocketError whose
// message names the proxy and what it answered.
#include <string>

#include "platform/SocketTransport.h"

/// Where and how to tunnel.
struct TSocksSettings {
  std::string Host;
  int Port = 1080;
  /// 4 or 5.
  int Version = 5;
};

/// SOCKS4 CONNECT on a socket already connected to the proxy. The target host
/// is resolved here to an IPv4 address; no user id is sent.
void Socks4Handshake(int fd, const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                     const TAbortCheck& abort);

/// SOCKS5 CONNECT with the method "no authentication"; the target host is sent
/// as a domain name so the proxy resolves it (an address literal is sent as
/// an address).
void Socks5Handshake(int fd, const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                     const TAbortCheck& abort);

/// Connects to the proxy and tunnels to host:port; returns the non-blocking
/// socket that now leads to the target. Throws TSocketError.
int OpenSocksConnection(const TSocksSettings& proxy, const std::string& host, int port, int64_t deadlineMs,
                        const TAbortCheck& abort);
