#pragma once
// The part of the statistics store that the protocol client and its model
// call, so that they can be built and tested without the database.
#include <string>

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
};
