#pragma once
// Reverse DNS for the worker threads. Blocking (the resolver may take
// seconds); never call it from the owner thread.
#include <string>

/// Host name of an IPv4 address given as a dotted quad, through the system
/// resolver (/etc/hosts, then DNS as nsswitch says). Empty when the address
/// is not a dotted quad or has no name.
std::string ReverseLookup(const std::string& address);

/// ReverseLookup that tells a failed look-up from an address with no name:
/// empty when the resolver answered that there is no name; throws
/// TSocketError (the negative getnameinfo code and its text) when the look-up
/// itself failed (no answer, server failure) or address is no dotted quad.
std::string ReverseLookupChecked(const std::string& address);
