/*
 * Talks to speech-dispatcher through libspeechd, on one worker job per open link. Open creates a
 * TSession, a queue guarded by a mutex, and starts RunSession through the owner link. Poke pushes
 * text items into that queue, and libspeechd's notification callback finds the session through the
 * client-id table and pushes begin, end and cancel notifications into it. RunSession serves the
 * queue one item at a time and sends its results back through HandOver; there each callback first
 * checks that this link object and this session are still the current ones. Close stops the
 * session, which empties the queue and ends the worker's loop.
 */
#include "platform/SpeechDispatcherLink.h"

#include <libspeechd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "platform/OwnerLink.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

// Shared through shared_ptr by the link, the worker and the notification callback, so it lives as
// long as the last of them. Items and Closing are read and written only under Mutex.
struct TSpeechDispatcherLink::TSession {
  struct TItem {
    /// A poke from the owner, or a notification when Poke is false.
    bool IsPoke = true;
    std::string Text;
    size_t MsgId = 0;
    SPDNotificationType Note = SPD_EVENT_END;
  };
  std::mutex Mutex;
  std::condition_variable Changed;
  std::deque<TItem> Items;
  bool Closing = false;

  void Push(TItem item) {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      // After Stop nothing more is queued, so late pokes and notifications are dropped.
      if (Closing) return;
      Items.push_back(std::move(item));
    }
    Changed.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Closing = true;
      // Pending items are thrown away, so a worker that wakes finds Closing and leaves without
      // serving them.
      Items.clear();
    }
    Changed.notify_all();
  }
};

namespace {

using TSession = TSpeechDispatcherLink::TSession;

// libspeechd's callbacks carry no user pointer, only the client id the
// server gave the connection: the sessions are found through this table.
// Never destroyed: a worker may still be closing its connection while the
// program exits.
std::mutex& gSessionsMutex = *new std::mutex;
// The table holds weak pointers, so it never keeps a session alive. A session already destroyed
// simply fails to lock.
std::map<size_t, std::weak_ptr<TSession>>& gSessions = *new std::map<size_t, std::weak_ptr<TSession>>;

// A client id with no live session is ignored.
void Notified(size_t msgId, size_t clientId, SPDNotificationType state) {
  std::shared_ptr<TSession> s;
  {
    std::lock_guard<std::mutex> lock(gSessionsMutex);
    auto it = gSessions.find(clientId);
    if (it != gSessions.end()) s = it->second.lock();
  }
  // Never block here: libspeechd reads the server's replies on this thread.
  if (s) s->Push({false, {}, msgId, state});
}

// Takes ownership of libspeechd's malloc'd error text and frees it (free on null does nothing).
// The text is trimmed, a fixed message is used when nothing is left, and it is converted from
// UTF-8 to ANSI.
std::string OpenError(char* error) {
  std::string reason = error ? error : "";
  std::free(error);
  reason = Trim(reason);
  if (reason.empty()) reason = "speech-dispatcher nie odpowiada";
  return UTF8ToAnsi(reason);
}

// Matches a language of "pl" in either case, alone or followed by '-' or '_': "pl", "PL_pl" and
// "pl-PL" match, while "plt" does not. The list is freed in every case.
bool HasPolishVoice(SPDConnection* c) {
  SPDVoice** voices = spd_list_synthesis_voices(c);
  if (!voices) return false;
  bool found = false;
  for (SPDVoice** v = voices; *v && !found; ++v) {
    const char* lang = (*v)->language;
    found = lang && (lang[0] == 'p' || lang[0] == 'P') && (lang[1] == 'l' || lang[1] == 'L') &&
            (lang[2] == 0 || lang[2] == '-' || lang[2] == '_');
  }
  free_spd_voices(voices);
  return found;
}

/// The job of one open link: connects, then serves pokes and notifications
/// until the owner closes the link or the owner link is disabled.
void RunSession(const std::shared_ptr<TOwnerLink>& owner, const std::shared_ptr<TSession>& s,
                std::string socketPath, const std::function<void(std::string)>& opened,
                const std::function<void(std::string)>& value) {
  char* error = nullptr;
  SPDConnection* c = nullptr;
  // With no path, libspeechd's default address is used and autospawn (the 1) is allowed. With a
  // path, a Unix socket is given and autospawn is off.
  if (socketPath.empty()) {
    c = spd_open2("zelk", "speech", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  } else {
    SPDConnectionAddress address{};
    address.method = SPD_METHOD_UNIX_SOCKET;
    // Points into socketPath, a by-value parameter that lives until the function returns.
    address.unix_socket_name = socketPath.data();
    c = spd_open2("zelk", "speech", nullptr, SPD_MODE_THREADED, &address, 0, &error);
  }
  // Nothing is registered yet, so a failed open only has to be reported.
  if (!c) {
    opened(OpenError(error));
    return;
  }
  std::free(error);
  int id = spd_get_client_id(c);
  // The session is registered before notifications are switched on, so the first one finds it. A
  // negative id leaves it unregistered, and the open is reported as refused.
  if (id >= 0) {
    std::lock_guard<std::mutex> lock(gSessionsMutex);
    gSessions[static_cast<size_t>(id)] = s;
  }
  c->callback_begin = Notified;
  c->callback_end = Notified;
  c->callback_cancel = Notified;
  bool ok = id >= 0 && spd_set_notification_on(c, SPD_BEGIN) == 0 &&
            spd_set_notification_on(c, SPD_END) == 0 && spd_set_notification_on(c, SPD_CANCEL) == 0;
  if (ok && HasPolishVoice(c)) spd_set_language(c, "pl");
  // opened is called exactly once, with an empty string for success. When ok is false the loop is
  // skipped and the connection is closed without any lost report.
  if (ok) {
    opened(std::string());
  } else {
    opened("speech-dispatcher odrzuci\xB3 powiadomienia");
  }

  bool speaking = false;
  size_t speakingId = 0;
  bool lost = false;
  while (ok && !lost) {
    TSession::TItem item;
    {
      std::unique_lock<std::mutex> lock(s->Mutex);
      // A disabled owner link also ends the loop, but only once an item or Stop wakes the wait.
      s->Changed.wait(lock, [&] { return s->Closing || !s->Items.empty(); });
      if (s->Closing || !owner->IsEnabled()) break;
      item = std::move(s->Items.front());
      s->Items.pop_front();
    }
    // Begin records which message is speaking and reports YES. An end or cancel reports NO only
    // for that same message, so an older message ending after a newer one has begun changes
    // nothing.
    if (!item.IsPoke) {
      if (item.Note == SPD_EVENT_BEGIN) {
        speaking = true;
        speakingId = item.MsgId;
        value("YES");
      } else if (speaking && item.MsgId == speakingId) {
        speaking = false;
        value("NO");
      }
    } else if (item.Text == "IsSpeaking") {
      value(speaking ? "YES" : "NO");
    } else if (item.Text == "Stop") {
      // A failed cancel is taken as a lost server.
      lost = spd_cancel(c) != 0;
    } else if (item.Text.rfind("SayIt|", 0) == 0) {
      std::string text = Trim(item.Text.substr(6));
      if (text.empty()) continue;
      text = ReplaceAll("\r\n", "\n", text);
      // A negative result marks the server lost. Otherwise OK is reported as soon as the text is
      // accepted, not when it has been spoken.
      if (spd_say(c, SPD_TEXT, AnsiToUTF8(text).c_str()) < 0)
        lost = true;
      else
        value("OK");
    }
  }
  // Removed before closing, so a notification arriving during spd_close no longer finds this
  // session.
  if (id >= 0) {
    std::lock_guard<std::mutex> lock(gSessionsMutex);
    gSessions.erase(static_cast<size_t>(id));
  }
  spd_close(c);
  // An empty value tells the owner the server is gone.
  if (lost) value(std::string());
}

}  // namespace

TSpeechDispatcherLink::TSpeechDispatcherLink(std::shared_ptr<TOwnerLink> owner) : owner_(std::move(owner)) {}

// Stops any running session. Results already handed over are then blocked by alive_ expiring.
TSpeechDispatcherLink::~TSpeechDispatcherLink() { Close(); }

void TSpeechDispatcherLink::Open() {
  // At most one session is current. An older worker may still run, but its results fail the
  // current() check.
  Close();
  auto s = std::make_shared<TSession>();
  session_ = s;
  // Weak copies keep the handed-over callbacks from holding the link or session alive. this is
  // dereferenced only after alive shows the link still exists.
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<TSession> weak = s;
  auto owner = owner_;
  // Results run on the owner thread only while this link and this session
  // are still the current ones.
  auto current = [this, alive, weak] {
    auto a = alive.lock();
    auto cur = weak.lock();
    return a && cur && session_ == cur;
  };
  auto opened = [owner, current, this](std::string failure) {
    owner->HandOver([=, this] {
      if (!current()) return;
      if (failure.empty()) {
        if (OnOpened) OnOpened();
      } else {
        // Clearing session_ makes later pokes drop and Close do nothing.
        session_.reset();
        if (OnOpenFailed) OnOpenFailed(failure);
      }
    });
  };
  auto value = [owner, current, this](std::string v) {
    owner->HandOver([=, this] {
      if (!current()) return;
      if (v.empty()) {
        session_.reset();
        if (OnLost) OnLost();
      } else if (OnValue) {
        OnValue(v);
      }
    });
  };
  // Copied, so a later change to SocketPath does not reach the running job.
  std::string path = SocketPath;
  bool started =
      owner_->StartJob([owner, s, path, opened, value] { RunSession(owner, s, path, opened, value); });
  // This failure is reported straight away inside Open, not through HandOver.
  if (!started) {
    session_.reset();
    if (OnOpenFailed) OnOpenFailed("nie mo\xBFna uruchomi\xE6 w\xB9tku");
  }
}

void TSpeechDispatcherLink::Close() {
  // A no-op when there is no session, so calling it twice is harmless.
  if (!session_) return;
  session_->Stop();
  session_.reset();
}

void TSpeechDispatcherLink::Poke(const std::string& text) {
  // Dropped when there is no session. Note is not read for pokes.
  if (session_) session_->Push({true, text, 0, SPD_EVENT_END});
}
