#pragma once
// TRouteThread: the trace route of the whois window. Echo requests with a
// time-to-live of 1, 2, 3, ... go to the target one after another; each
// answer becomes one hop line, until the target answers, a router says it is
// unreachable, 49 probes were sent or the user cancels. Everything the
// thread has to say reaches the owner through TOwnerLink hand-overs, one per
// line or status, in order.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/OwnerLink.h"
#include "tools/RouteProbe.h"

/// What the window does with the thread's messages (each runs on the owner
/// thread; the old window messages 32869-32871 in brackets).
struct TRouteReport {
  /// Appends a line to the text area (32869).
  std::function<void(const std::string& Line)> Line;
  /// Shows a text in the status line (32870).
  std::function<void(const std::string& Text)> Status;
  /// Enables (true) or disables "Trace", "Whois" and "Zamknij" (32871).
  std::function<void(bool Enabled)> Buttons;
  /// The system beep after a target that cannot be resolved.
  std::function<void()> Beep;
  /// The trace is over; the outcome tells how.
  std::function<void(int Outcome)> Ended;
};

/// How a trace ended (TRouteReport::Ended).
enum TRouteOutcome : int {
  RouteDone = 0,         ///< the target answered ("GOTOWE!")
  RouteUnreachable = 1,  ///< "HOST NIEOSIĄGALNY"
  RouteNotResolved = 2,  ///< the target name has no IPv4 address
  RouteProbeLimit = 3,   ///< 49 probes without an answer of the target
  RouteCancelled = 4,    ///< "** PRZERWANO **"
  RouteNoSocket = 5,     ///< no ICMP socket can be opened
};

/// The texts of the trace (Windows-1250).
namespace RouteText {
inline constexpr char Done[] = "GOTOWE!";
inline constexpr char Error[] =
    "B\xA3\xA5"
    "D";
inline constexpr char TimedOut[] = "PRZEKROCZONY LIMIT CZASU";
inline constexpr char Unreachable[] = "HOST NIEOSI\xA5GALNY";
inline constexpr char TtlExceeded[] = "OK";
inline constexpr char Cancelled[] = "** PRZERWANO **";
inline constexpr char SendFailed[] =
    "** B\xA3\xA5"
    "D **";
inline constexpr char NoDns[] = "[BRAK DNS]";
}  // namespace RouteText

/// The result word of a reply kind.
const char* RouteResultWord(TEchoReplyKind kind);

/// One hop line: "%-4d %-35s %-18s %4dms  %-4d %s", or with host names off
/// the same without the host column's width (the host is then empty).
std::string FormatHopLine(int ttl, bool withHostNames, const std::string& host, const std::string& address,
                          int elapsedMs, int replyTtl, const std::string& word);

struct TRouteOptions {
  /// How long one probe waits for its answer.
  int ReplyWaitMs = 5000;
  /// Host name of a hop; empty when it has none; throws (a runtime_error)
  /// when the look-up failed. Defaults to ReverseLookupChecked.
  std::function<std::string(const std::string& Address)> ReverseLookup;
  /// IPv4 address (dotted) of the target name; empty when it has none.
  /// Defaults to the system resolver.
  std::function<std::string(const std::string& Target)> Resolve;
  /// Opens the ICMP socket; throws TSocketError with the reason. Defaults to
  /// OpenEchoProber().
  std::function<std::unique_ptr<TEchoProber>()> OpenProber;
};

/// The last probe is the one sent with this time-to-live.
inline constexpr int kRouteMaxTtl = 49;

class TRouteThread {
 public:
  /// The cancel request of one trace; set on the owner thread, read by the
  /// worker between probes.
  using TCancel = std::shared_ptr<std::atomic<bool>>;

  /// Starts a trace to target on a job of owner. Returns the trace's cancel
  /// request, or null when the job could not start.
  static TCancel Start(std::shared_ptr<TOwnerLink> owner, std::string target, bool resolveHostNames,
                       TRouteReport report, TRouteOptions options = {});

  /// The trace itself, on the calling (worker) thread.
  static void Run(TOwnerLink& owner, const std::string& target, bool resolveHostNames,
                  const TRouteReport& report, const TRouteOptions& options, const std::atomic<bool>& cancel);
};

/// The first IPv4 address of a name or dotted quad; empty when none.
std::string ResolveIPv4(const std::string& target);
