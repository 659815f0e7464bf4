/*
 * Runs the whois window's logic from a console, with a terminal standing in for the window.
 * RunNetTool parses the arguments, wires TWhoisLogic to a TConsoleWhoisView through an owner link
 * and a queue synchronizer, and starts a whois query or a trace. It then polls the synchronizer's
 * wake descriptor and drains its queue until an end callback sets the exit status. Interrupt
 * signals are only counted in an atomic; the loop reads the count and decides whether to cancel or
 * to leave.
 */
#include "zelk_cli_net.h"

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "text/WireText.h"
#include "tools/WhoisLogic.h"

namespace {

// Count of SIGINT and SIGTERM received; the handler only increments it, and the main loop reads it
// after each poll.
std::atomic<int> interrupts{0};

void OnInterrupt(int) { interrupts.fetch_add(1); }

void PrintLine(FILE* out, const std::string& ansi) {
  // The answer is the server's text: its escape bytes must not reach the
  // terminal.
  std::string line = TerminalText(AnsiToUTF8(ansi)) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

/// The window as a terminal: the area on stdout, everything else on stderr.
class TConsoleWhoisView : public TWhoisView {
 public:
  /// Set while the idle window is painted, which a terminal does not show.
  bool Quiet = false;
  /// Lines of the text area printed so far.
  size_t Printed = 0;
  void SetAddress(const std::string&) override {}
  void SetServerIndex(int) override {}
  // Quiet hides the status texts sent while SetView paints the idle window.
  void SetStatus(const std::string& text) override {
    if (!Quiet) PrintLine(stderr, "Status : " + text);
  }
  void SetAreaLines(const std::vector<std::string>& lines) override {
    for (const auto& l : lines) PrintLine(stdout, l);
    // Printed lets OnWhoisEnded tell a successful answer that printed no lines.
    Printed += lines.size();
  }
  void AppendAreaLine(const std::string& line) override {
    PrintLine(stdout, line);
    ++Printed;
  }
  void SetButtonsEnabled(bool) override {}
  void SetWhoisEnabled(bool) override {}
  void ShowError(const std::string& text) override { PrintLine(stderr, "zelk-cli: " + text); }
  void Beep() override {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "zelk-cli: %s\n", message.c_str());
  std::fprintf(stderr,
               "usage: zelk-cli whois ADDRESS [--server HOST] [--port N]\n"
               "       zelk-cli trace TARGET [--no-names]\n");
  return 2;
}

}  // namespace

int RunNetTool(int argc, char** argv) {
  // Needs argc >= 2, since argv[1] is read unchecked to pick the tool.
  const std::string tool = argv[1];
  std::string target, server;
  int port = kWhoisPort;
  bool names = true;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (tool == "trace" && a == "--no-names") {
      names = false;
    } else if (tool == "whois" && (a == "--server" || a == "--port")) {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      std::string v = argv[++i];
      if (a == "--server") {
        server = v;
      } else {
        char* end = nullptr;
        long p = std::strtol(v.c_str(), &end, 10);
        // Rejects an empty value, trailing characters (strtol leaves end on them, e.g. "80x") and
        // anything outside 1 to 65535.
        if (v.empty() || *end || p < 1 || p > 65535) return Usage("--port needs a number from 1 to 65535");
        port = static_cast<int>(p);
      }
    } else if (a.rfind("--", 0) == 0 || !target.empty()) {
      return Usage("unknown argument " + a);
    } else {
      target = a;
    }
  }
  if (target.empty()) return Usage(tool == "trace" ? "trace needs a TARGET" : "whois needs an ADDRESS");

  TQueueSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  TWhoisLogic::TWorkers workers;
  workers.Limits.Port = port;
  workers.Server = server;
  TWhoisLogic logic(link, workers);
  TConsoleWhoisView view;
  bool ended = false;
  // Stays 1 if the loop is left by an interrupt before either end callback runs.
  int status = 1;
  logic.OnWhoisEnded = [&](const std::string& error) {
    ended = true;
    status = error.empty() ? 0 : 1;
    if (error.empty() && view.Printed == 0)
      std::fprintf(stderr, "zelk-cli: the answer has %zu lines or fewer, which the window does not show\n",
                   kWhoisMinAreaLines);
  };
  logic.OnTraceEnded = [&](int outcome) {
    ended = true;
    status = outcome == RouteDone ? 0 : 1;
  };

  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  logic.AddressEdited(UTF8ToAnsi(target));
  logic.ShowHostNamesChanged(names);
  view.Quiet = true;
  logic.SetView(&view);
  view.Quiet = false;
  if (tool == "whois") {
    logic.WhoisClick();
    // If the logic did not start a query, the address was not accepted.
    if (!logic.WhoisRunning()) return Usage("whois needs an ADDRESS");
  } else {
    logic.TraceClick();
  }

  bool cancelAsked = false;
  while (!ended) {
    pollfd p{sync.WakeFd(), POLLIN, 0};
    ::poll(&p, 1, 100);
    // The queued callbacks run here, on this thread, and the end callbacks set ended from inside
    // them.
    sync.Drain();
    const int asked = interrupts.load();
    // A second interrupt does not wait for the probe in flight.
    if (asked > 1 || (asked == 1 && tool == "whois")) break;
    if (asked == 1 && !cancelAsked) {
      cancelAsked = true;
      // As "Przerwij": the trace stops before its next probe.
      logic.CancelClick();
    }
  }
  link->Disable();
  sync.Shutdown();
  return status;
}
