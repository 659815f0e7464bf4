#pragma once
// TWhoisLogic: the state and decisions of the whois and trace route window
// ("Zelk Narzędzia szpiegujące"). The whois query and the trace run on
// worker jobs; their results come back through the owner link, so the window
// (and the chat behind it) never waits for a registry or a router.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/OwnerLink.h"
#include "tools/RouteThread.h"
#include "tools/Whois.h"

/// What the logic asks of the window.
class TWhoisView {
 public:
  virtual ~TWhoisView() = default;
  virtual void SetAddress(const std::string& address) = 0;
  virtual void SetServerIndex(int index) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  /// Replaces the text area's content.
  virtual void SetAreaLines(const std::vector<std::string>& lines) = 0;
  virtual void AppendAreaLine(const std::string& line) = 0;
  /// "Trace", "Whois" and "Zamknij" (the trace's switch).
  virtual void SetButtonsEnabled(bool enabled) = 0;
  /// "Whois" alone: off while a whois query runs.
  virtual void SetWhoisEnabled(bool enabled) = 0;
  /// A message box with the error's own text.
  virtual void ShowError(const std::string& text) = 0;
  virtual void Beep() = 0;
};

/// The status line's text when nothing runs.
inline constexpr char kWhoisReady[] = "Gotowe";

class TWhoisLogic {
 public:
  /// The worker seams; the defaults are the real network.
  struct TWorkers {
    TWhoisLimits Limits;
    /// When set, every query goes to this host instead of the chosen
    /// registry (zelk-cli --server).
    std::string Server;
    /// Runs one whois query (on a worker); throws TSocketError.
    std::function<std::string(const std::string& server, const std::string& address, const TWhoisLimits&)>
        Query;
    TRouteOptions Route;
  };

  TWhoisLogic(std::shared_ptr<TOwnerLink> owner, TWorkers workers = {});
  ~TWhoisLogic();
  TWhoisLogic(const TWhoisLogic&) = delete;
  TWhoisLogic& operator=(const TWhoisLogic&) = delete;

  /// Replaces the worker seams for later queries and traces (an empty Query
  /// keeps the real one).
  void SetWorkers(TWorkers workers);

  /// Binds the window (may be null); it is brought up to date at once.
  void SetView(TWhoisView* view);

  // What the window forwards.
  void AddressEdited(const std::string& address) { address_ = address; }
  void ServerChosen(int index) { serverIndex_ = index; }
  void ShowHostNamesChanged(bool on) { showHostNames_ = on; }
  void WhoisClick();
  void TraceClick();
  void CancelClick();

  /// The address field := address, the first server, and a whois query
  /// (the openers of the other windows).
  void WhoisAddress(const std::string& address);

  const std::string& Address() const { return address_; }
  int ServerIndex() const { return serverIndex_; }
  bool ShowHostNames() const { return showHostNames_; }
  bool WhoisRunning() const { return whoisRunning_; }
  bool ButtonsEnabled() const { return buttonsEnabled_; }
  const std::string& Status() const { return status_; }
  /// The text area's lines as the window shows them.
  const std::vector<std::string>& AreaLines() const { return area_; }

  /// Tells when a trace ended (zelk-cli, tests).
  std::function<void(int outcome)> OnTraceEnded;
  /// Tells when a whois query ended; error is empty on success.
  std::function<void(const std::string& error)> OnWhoisEnded;

 private:
  void SetStatus(const std::string& text);
  void SetButtons(bool enabled);
  void UpdateWhoisButton();

  std::shared_ptr<TOwnerLink> owner_;
  TWorkers workers_;
  TWhoisView* view_ = nullptr;
  std::string address_;
  int serverIndex_ = 0;
  bool showHostNames_ = true;
  std::string status_ = kWhoisReady;
  std::vector<std::string> area_;
  bool buttonsEnabled_ = true;
  bool whoisRunning_ = false;
  /// Numbers the queries and traces, so that a late answer of one that was
  /// replaced (or a cancelled trace's last words) cannot touch the window.
  uint64_t whoisGeneration_ = 0;
  uint64_t traceGeneration_ = 0;
  TRouteThread::TCancel cancel_;
  /// Lets jobs see that this object is gone without holding it.
  std::shared_ptr<bool> alive_;
};
