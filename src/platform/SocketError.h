#pragma once
// Failures of the network layer. Socket failures carry errno and strerror's
// text; failures we detect ourselves (a proxy's refusal, a broken stream)
// carry the nearest errno and a message of our own.
#include <stdexcept>
#include <string>

/// A network failure with a numeric code and a readable message.
class TSocketError : public std::runtime_error {
 public:
  TSocketError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  /// errno of the failure; for name resolution the (negative) getaddrinfo code.
  int Code() const { return code_; }

  /// The error of the given errno with strerror's text.
  static TSocketError FromErrno(int err);

 private:
  int code_;
};

/// strerror's text of an errno value (thread-safe).
std::string ErrnoText(int err);
