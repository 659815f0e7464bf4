/*
 * The in-memory default for the bounded query, built by filtering GetUsersByIP's full list.
 */
#include "protocol/StatsSink.h"

#include "text/TextFunctions.h"

TUsersByIP TStatsSink::GetOtherUsersByIPBounded(const std::string& IP, const std::string& User, size_t Limit,
                                                size_t CountCap) {
  TUsersByIP out;
  const std::string own = UpperCaseAscii(Trim(User));
  for (const std::string& entry : SplitLines(GetUsersByIP(IP))) {
    std::string name = Trim(entry);
    if (name.empty() || name == own) continue;
    // The cap is checked before counting, so Total never exceeds CountCap. With Limit 2 and
    // CountCap 3, five other nicks give two names and a Total of 3.
    if (out.Total >= CountCap) break;
    ++out.Total;
    if (out.Users.size() < Limit) out.Users.push_back(std::move(name));
  }
  return out;
}
