#pragma once
// The part of the statistics store that the protocol client and its model
// call, so that they can be built and tested without the database.
#include <cstddef>
#include <string>
#include <vector>

/// A bounded answer about one address: the first few nicks and how many
/// there are in all.
struct TUsersByIP {
  /// Upper case, sorted; at most the limit asked for.
  std::vector<std::string> Users;
  /// Every matching nick, Users included; stops counting at the cap asked
  /// for, so an address with a million nicks costs no more than the cap.
  size_t Total = 0;
};

class TStatsSink {
 public:
  virtual ~TStatsSink() = default;
  /// Records one sighting of the nickname User from the IPv4 address IP.
  /// Mind the order: the store's own AddUserIP takes the IP first, so an
  /// adapter over it swaps the two arguments.
  virtual void AddUserIP(const std::string& User, const std::string& IP) = 0;
  /// The other nicknames seen from IP (User itself left out), capitalised and
  /// joined with CR LF, without one after the last; empty when there are none.
  virtual std::string GetOtherUsersByIP(const std::string& IP, const std::string& User) = 0;
  /// Every nickname seen from IP, upper case, sorted, joined with CR LF
  /// (none after the last); empty when there are none.
  virtual std::string GetUsersByIP(const std::string& IP) = 0;
  /// The nicknames seen from IP other than User (compared in upper case):
  /// at most Limit of them, and their number counted up to CountCap. The
  /// store bounds the query itself; this default, for stores kept in
  /// memory, filters GetUsersByIP.
  virtual TUsersByIP GetOtherUsersByIPBounded(const std::string& IP, const std::string& User, size_t Limit,
                                              size_t CountCap);
};
