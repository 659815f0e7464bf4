#pragma once
// Whois (RFC 3912): one question to a registry's server on TCP port 43 and
// its whole answer. The query blocks, so it runs on a worker job; it is
// bounded in time and size so that a silent or endless server can neither
// hang the job nor fill the memory.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SocketTransport.h"

/// One entry of the server box: what it shows and where it connects.
struct TWhoisServer {
  const char* Caption;
  const char* Host;
};

/// The regional registries' whois services, in the order of the server box
/// (RIPE NCC first, the one every query started from outside uses).
inline constexpr std::array<TWhoisServer, 5> kWhoisServers = {{
    {"whois.ripe.net", "whois.ripe.net"},
    {"whois.arin.net", "whois.arin.net"},
    {"whois.lacnic.net", "whois.lacnic.net"},
    {"whois.afrinic.net", "whois.afrinic.net"},
    {"whois.apnic.net", "whois.apnic.net"},
}};

inline constexpr int kWhoisPort = 43;

/// An answer replaces the text area only when it has more lines than this;
/// a shorter one is mostly a refusal or a pointer to another registry.
inline constexpr size_t kWhoisMinAreaLines = 20;

struct TWhoisLimits {
  int Port = kWhoisPort;
  int ConnectTimeoutMs = 10000;
  /// For the whole exchange, connect included.
  int TotalTimeoutMs = 30000;
  size_t MaxAnswerBytes = 1u << 20;
};

/// Asks server for address and returns the answer as received (bytes), read
/// until the server closes. Throws TSocketError with a readable text: the
/// system's for refused connections, unknown names and time-outs (ETIMEDOUT),
/// EMSGSIZE when the answer passes the size cap. The address is trimmed and
/// cut at its first line break, so it cannot carry a second request line.
std::string WhoisQuery(const std::string& server, const std::string& address, const TWhoisLimits& limits = {},
                       const TAbortCheck& abort = {});

/// The answer as text of the program (Windows-1250): UTF-8 answers are
/// converted, anything else is kept byte for byte.
std::string WhoisAnswerText(std::string_view answer);

/// The lines to put into the text area, or nothing when the answer has
/// kWhoisMinAreaLines lines or fewer and the area is to stay as it is.
std::optional<std::vector<std::string>> WhoisAreaLines(std::string_view answerText);
