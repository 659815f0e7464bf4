#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

std::string ReverseLookup(const std::string& address) {
  if (address.find('\0') != std::string::npos) return {};
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // Only the strict a.b.c.d form: no short forms, no hexadecimal parts, and
  // never a host name (which would start a forward lookup instead).
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
    return {};
  return host;
}
