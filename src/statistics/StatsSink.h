#pragma once
// What the protocol client and its user model need from the statistics
// store. TStats implements it; tests can give a fake.
//
// The owner holds a TStatsSink* that is null when the store could not be
// opened: the chat then simply runs without statistics. Every call may throw
// std::exception (a statement that failed, e.g. a database locked by another
// program); the caller contains it, losing only that one update.
#include <string>

class TStatsSink {
 public:
  virtual ~TStatsSink() = default;
  /// Records that nick was seen from ip (both are normalised).
  virtual void AddUserIP(const std::string& ip, const std::string& nick) = 0;
  /// Upper-case nicks seen from ip, sorted, joined with CR LF (no CR LF
  /// after the last); empty when none.
  virtual std::string GetUsersByIP(const std::string& ip) = 0;
  /// Like GetUsersByIP without nick, each name capitalised ("Nowak").
  virtual std::string GetOtherUsersByIP(const std::string& ip, const std::string& nick) = 0;
};
