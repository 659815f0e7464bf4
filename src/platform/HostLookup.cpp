/*
 * Resolves an IPv4 dotted quad to a host name through getnameinfo. The checked form throws on
 * failure, while the wrapper folds every failure into an empty name.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/SocketError.h"

std::string ReverseLookupChecked(const std::string& address) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (address.find('\0') != std::string::npos || ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
    throw TSocketError(EINVAL, "not an IPv4 address: " + address);
  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD makes getnameinfo fail with EAI_NONAME rather than return the numeric address when
  // there is no name.
  int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                         NI_NAMEREQD);
  if (rc == EAI_NONAME) return {};
  if (rc != 0) throw TSocketError(rc < 0 ? rc : -rc, ::gai_strerror(rc));
  return host;
}

std::string ReverseLookup(const std::string& address) {
  try {
    return ReverseLookupChecked(address);
  } catch (const TSocketError&) {
    return {};  // not an address, or the look-up failed: no name either way
  }
}
