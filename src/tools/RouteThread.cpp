/*
 * Runs one trace route on a worker job and reports each step to the owner thread. Start makes a
 * shared cancel flag and hands Run to a job of the owner link. Run resolves the target, opens a
 * prober, then probes with time-to-live 1, 2, 3 and so on, one at a time. Every status, hop line
 * and the final outcome goes through a hand-over, in the order it happened. If a hand-over fails,
 * Run returns at once and sends nothing more.
 */
#include "tools/RouteThread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <stdexcept>

#include "platform/HostLookup.h"

namespace {

/// Runs one message on the owner thread; false once the owner is gone, and
/// the trace then stops without a word.
template <class F>
bool Tell(TOwnerLink& owner, const F& fn) {
  return owner.HandOver(fn);
}

}  // namespace

// The switch names every kind; a value outside them, such as an int cast to the enum, falls
// through to the Error word.
const char* RouteResultWord(TEchoReplyKind kind) {
  switch (kind) {
    case TEchoReplyKind::EchoReply:
      return RouteText::Done;
    case TEchoReplyKind::Error:
      return RouteText::Error;
    case TEchoReplyKind::TimedOut:
      return RouteText::TimedOut;
    case TEchoReplyKind::Unreachable:
      return RouteText::Unreachable;
    case TEchoReplyKind::TtlExceeded:
      return RouteText::TtlExceeded;
  }
  return RouteText::Error;
}

std::string FormatHopLine(int ttl, bool withHostNames, const std::string& host, const std::string& address,
                          int elapsedMs, int replyTtl, const std::string& word) {
  // The precisions only bound the buffer: a host name has at most 253
  // bytes, an address 15, a result word 24.
  char line[512];
  if (withHostNames)
    std::snprintf(line, sizeof line, "%-4d %-35.255s %-18.60s %4dms  %-4d %.60s", ttl, host.c_str(),
                  address.c_str(), elapsedMs, replyTtl, word.c_str());
  else  // "%-0s" of an empty host: nothing between the two blanks
    std::snprintf(line, sizeof line, "%-4d  %-18.60s %4dms  %-4d %.60s", ttl, address.c_str(), elapsedMs,
                  replyTtl, word.c_str());
  return line;
}

std::string ResolveIPv4(const std::string& target) {
  // A name holding a NUL byte is refused, because c_str() would end it early and resolve a
  // different, shorter name.
  if (target.empty() || target.find('\0') != std::string::npos) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_RAW;
  addrinfo* result = nullptr;
  // Only the first IPv4 entry getaddrinfo returns is used, and the list is freed once it has been
  // converted to dotted text.
  if (::getaddrinfo(target.c_str(), nullptr, &hints, &result) != 0 || !result) return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(result);
  return text;
}

TRouteThread::TCancel TRouteThread::Start(std::shared_ptr<TOwnerLink> owner, std::string target,
                                          bool resolveHostNames, TRouteReport report, TRouteOptions options) {
  // The flag is shared: the job's lambda holds one reference and the caller gets the other, so it
  // stays valid for both whatever ends first. When StartJob refuses, null is returned and nothing
  // runs.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  TOwnerLink* link = owner.get();
  bool started = owner->StartJob(
      [link, cancel, target = std::move(target), resolveHostNames, report = std::move(report),
       options = std::move(options)] { Run(*link, target, resolveHostNames, report, options, *cancel); });
  return started ? cancel : nullptr;
}

void TRouteThread::Run(TOwnerLink& owner, const std::string& target, bool resolveHostNames,
                       const TRouteReport& report, const TRouteOptions& options,
                       const std::atomic<bool>& cancel) {
  // status and line pass on Tell's result so each call site can stop at once when the owner is
  // gone.
  auto status = [&](const std::string& text) {
    return Tell(owner, [&] {
      if (report.Status) report.Status(text);
    });
  };
  auto line = [&](const std::string& text) {
    return Tell(owner, [&] {
      if (report.Line) report.Line(text);
    });
  };
  // Buttons are enabled again before Ended runs, so Ended sees the window usable. The beep only
  // sounds for an unresolved target or a missing socket.
  auto finish = [&](int outcome, bool beep) {
    Tell(owner, [&] {
      if (report.Buttons) report.Buttons(true);
      if (beep && report.Beep) report.Beep();
      if (report.Ended) report.Ended(outcome);
    });
  };

  if (!status("Szukanie adresu IP " + target + " ...")) return;
  const std::string address = options.Resolve ? options.Resolve(target) : ResolveIPv4(target);
  in_addr target4{};
  // A custom Resolve may return any text, so it is checked with inet_pton as well; empty or
  // non-dotted text counts as not resolved.
  if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &target4) != 1) {
    if (!status("Nie mo\xBFna uzyska\xE6 nazwy hosta \"" + target + "\"")) return;
    finish(RouteNotResolved, true);
    return;
  }

  std::unique_ptr<TEchoProber> prober;
  try {
    // A prober that cannot be opened ends the trace with the exception's text as the status and
    // RouteNoSocket.
    prober = options.OpenProber ? options.OpenProber() : OpenEchoProber();
  } catch (const TSocketError& e) {
    if (!status(e.what())) return;
    finish(RouteNoSocket, true);
    return;
  }

  for (int ttl = 1;; ++ttl) {
    // Cancelled before the first probe, or between two: the next hop is
    // never probed.
    if (cancel.load()) {
      if (!line(RouteText::Cancelled)) return;
      finish(RouteCancelled, false);
      return;
    }
    // The cancel check comes before this limit, so a cancel wins even after the last probe. Probes
    // with ttl 1 to 49 are sent, 49 in all.
    if (ttl > kRouteMaxTtl) {
      if (!status("PRZEKROCZONA LICZBA PR\xD3"
                  "B"))
        return;
      finish(RouteProbeLimit, false);
      return;
    }
    // For ttl 1 the status still shows the address look-up text.
    if (ttl > 1 && !status("Ping " + address + " ...")) return;

    TEchoResult reply;
    try {
      reply = prober->Probe(target4.s_addr, ttl, options.ReplyWaitMs);
    } catch (const TSocketError&) {
      // A failed send adds its own line, and the loop then goes on with the default reply, which
      // still gets a hop line.
      if (!line(RouteText::SendFailed)) return;
      reply = TEchoResult{};  // an error reply from nobody
    }

    if (!status(reply.Address + " Odpowied\x9F")) return;
    std::string host;
    // No reverse look-up is made for the all-zero address.
    if (resolveHostNames && reply.Address != "0.0.0.0") {
      if (!status("Szukanie DNS " + reply.Address + " ...")) return;
      // An address without a name leaves the column empty; only a look-up
      // that failed says so.
      try {
        host = options.ReverseLookup ? options.ReverseLookup(reply.Address) : ReverseLookupChecked(reply.Address);
      } catch (const std::runtime_error&) {
        host = reply.Address + RouteText::NoDns;
      }
    }
    if (!line(FormatHopLine(ttl, resolveHostNames, host, reply.Address, reply.ElapsedMs, reply.ReplyTtl,
                            RouteResultWord(reply.Kind))))
      return;

    if (reply.Kind == TEchoReplyKind::EchoReply) {
      if (!status("Gotowe")) return;
      finish(RouteDone, false);
      return;
    }
    // Any other kind (TimedOut, TtlExceeded, Error) goes on to the next time-to-live.
    if (reply.Kind == TEchoReplyKind::Unreachable) {
      if (!status("HOST DOCELOWY NIEOSI\xA5GALNY!")) return;
      finish(RouteUnreachable, false);
      return;
    }
  }
}
