/*
 * Keeps the state of the whois and trace window and mirrors it into an optional view. Queries and
 * traces run on owner jobs, and their results come back on the owner thread. Each result checks
 * the shared alive flag and its generation number before it touches this object. Only the latest
 * query or trace can change the state.
 */
#include "tools/WhoisLogic.h"

#include "platform/ContainedFailure.h"
#include "platform/ErrorTexts.h"
#include "text/TextFunctions.h"

TWhoisLogic::TWhoisLogic(std::shared_ptr<TOwnerLink> owner, TWorkers workers)
    : owner_(std::move(owner)), alive_(std::make_shared<bool>(true)) {
  SetWorkers(std::move(workers));
}

void TWhoisLogic::SetWorkers(TWorkers workers) {
  workers_ = std::move(workers);
  // An empty Query falls back to WhoisQuery, with no abort check.
  if (!workers_.Query)
    workers_.Query = [](const std::string& server, const std::string& address, const TWhoisLimits& limits) {
      return WhoisQuery(server, address, limits);
    };
}

TWhoisLogic::~TWhoisLogic() {
  *alive_ = false;
  if (cancel_) cancel_->store(true);
}

void TWhoisLogic::SetView(TWhoisView* view) {
  view_ = view;
  // A view bound later gets all the cached state at once, so it shows what an earlier view would
  // have shown.
  if (!view_) return;
  view_->SetAddress(address_);
  view_->SetServerIndex(serverIndex_);
  view_->SetStatus(status_);
  view_->SetAreaLines(area_);
  view_->SetButtonsEnabled(buttonsEnabled_);
  UpdateWhoisButton();
}

void TWhoisLogic::SetStatus(const std::string& text) {
  status_ = text;
  if (view_) view_->SetStatus(text);
}

void TWhoisLogic::SetButtons(bool enabled) {
  buttonsEnabled_ = enabled;
  if (view_) view_->SetButtonsEnabled(enabled);
  UpdateWhoisButton();
}

void TWhoisLogic::UpdateWhoisButton() {
  if (view_) view_->SetWhoisEnabled(buttonsEnabled_ && !whoisRunning_);
}

void TWhoisLogic::WhoisAddress(const std::string& address) {
  address_ = address;
  serverIndex_ = 0;
  if (view_) {
    view_->SetAddress(address_);
    view_->SetServerIndex(serverIndex_);
  }
  WhoisClick();
}

void TWhoisLogic::WhoisClick() {
  // An out-of-range server index does nothing, with no status change.
  if (serverIndex_ < 0 || serverIndex_ >= static_cast<int>(kWhoisServers.size())) return;
  // An empty question only earns a registry's usage text; opening the
  // window with no user selected must not send it.
  if (IsBlank(address_)) return;
  const std::string server = workers_.Server.empty() ? kWhoisServers[serverIndex_].Host : workers_.Server;
  // The number increases with every query. A newer query makes the older one's completion return
  // early, so whoisRunning_ stays true until the newest one ends.
  const uint64_t generation = ++whoisGeneration_;
  whoisRunning_ = true;
  UpdateWhoisButton();
  SetStatus("Whois " + server + " ...");

  auto alive = alive_;
  auto done = [this, alive, generation](const std::string& answer, const std::string& error) {
    // Runs on the owner thread. An answer of 20 lines or fewer leaves the area as it is but still
    // resets the status.
    if (!*alive || generation != whoisGeneration_) return;
    whoisRunning_ = false;
    UpdateWhoisButton();
    SetStatus(kWhoisReady);
    if (error.empty()) {
      if (auto lines = WhoisAreaLines(WhoisAnswerText(answer))) {
        area_ = std::move(*lines);
        if (view_) view_->SetAreaLines(area_);
      }
    } else if (view_) {
      view_->ShowError(error);
    }
    if (OnWhoisEnded) OnWhoisEnded(error);
  };
  TOwnerLink* link = owner_.get();
  bool started = owner_->StartJob(
      [link, query = workers_.Query, limits = workers_.Limits, server, address = address_, done] {
        std::string answer, error;
        try {
          answer = query(server, address, limits);
        } catch (const std::exception& e) {
          ContainedFailure("TWhoisLogic::WhoisClick");
          error = UserErrorText(e);
          if (error.empty())
            error =
                "B\xB3\xB9"
                "d whois";
        }
        link->HandOver([&] { done(answer, error); });
      });
  // When the job cannot start, done runs here on the caller's thread, which ends the query with an
  // error at once.
  if (!started) done({}, "Nie mo\xBFna uruchomi\xE6 zapytania whois");
}

void TWhoisLogic::TraceClick() {
  area_.clear();
  if (view_) view_->SetAreaLines(area_);
  if (cancel_) cancel_->store(true);
  // A new generation silences every report of the previous trace, which has also just been asked
  // to stop.
  const uint64_t generation = ++traceGeneration_;
  auto alive = alive_;
  auto current = [this, alive, generation] { return *alive && generation == traceGeneration_; };

  TRouteReport report;
  report.Line = [this, current](const std::string& line) {
    if (!current()) return;
    area_.push_back(line);
    if (view_) view_->AppendAreaLine(line);
  };
  report.Status = [this, current](const std::string& text) {
    if (current()) SetStatus(text);
  };
  report.Buttons = [this, current](bool enabled) {
    if (current()) SetButtons(enabled);
  };
  report.Beep = [this, current] {
    if (current() && view_) view_->Beep();
  };
  report.Ended = [this, current](int outcome) {
    if (!current()) return;
    // cancel_ is cleared only by the current trace's own end.
    cancel_ = nullptr;
    if (OnTraceEnded) OnTraceEnded(outcome);
  };
  // Buttons are disabled before the start, and enabled again when no cancel flag comes back.
  SetButtons(false);
  cancel_ = TRouteThread::Start(owner_, address_, showHostNames_, std::move(report), workers_.Route);
  if (!cancel_) {
    SetStatus("Nie mo\xBFna uruchomi\xE6 \x9Cledzenia trasy");
    SetButtons(true);
  }
}

void TWhoisLogic::CancelClick() {
  if (cancel_) {
    cancel_->store(true);
    cancel_ = nullptr;
    // The thread's "** PRZERWANO **" comes after its current probe; until a
    // new trace replaces this one it still belongs in the area.
  }
  // Buttons come back at once, without waiting for the thread to see the flag.
  SetButtons(true);
}
