#pragma once
// The picture workers: the chat picture cache download
// (TUpdateChatImageThread), the inlining of linked pictures
// (TShowURLImageThread, whose result is the hand-over 2263 / 0x8D7) and the
// fetching of the web pictures a chat view shows. All run as jobs of the
// owner's TOwnerLink, so a late download neither calls back after shutdown
// nor keeps the program from ending. A picture that arrives is announced on
// the owner thread (Arrived), so that the views showing its address draw it.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "platform/EventList.h"

class TOwnerLink;

class TPictureJobs {
 public:
  /// Largest chat picture the cache takes.
  static constexpr size_t kChatImageMaxBytes = 1u << 20;

  /// exeDir holds the web picture cache (kWebPictureFolder); empty: none.
  explicit TPictureJobs(std::shared_ptr<TOwnerLink> link, std::string exeDir = {});

  /// TUpdateChatImageThread: when the remote picture exists, stores it as
  /// local (whose folder is created when missing). Reports nothing; a failed
  /// download leaves no file, so the next occurrence tries again. A second
  /// request for a file already being fetched is ignored. False when no job
  /// could be started. Once stored, Arrived(remote) is announced.
  bool UpdateChatImage(const std::string& remote, const std::string& local);

  /// The file a view reads the web picture url from: the cache file it was
  /// asked for by UpdateChatImage, else its file in the web picture cache;
  /// empty for an address that is never fetched.
  std::string LocalFileFor(const std::string& url) const;

  /// Fetches the web picture url into LocalFileFor(url) (at most
  /// kMaxWebPictureBytes, http/https only, the HTTP client's time-outs), unless
  /// that file is there or being fetched. Arrived(url) is announced on the
  /// owner thread once the file is in; a failure announces nothing. False
  /// when the address is refused or no job could be started.
  bool FetchPicture(const std::string& url);

  /// Owner thread: a web picture is now in its local file.
  TEventList<const std::string&>& Arrived() { return shared_->Arrived; }

  /// Called on the owner thread with the finished text and its room.
  using TShowText = std::function<void(const std::string& text, const std::string& room)>;

  /// TShowURLImageThread: runs InlineLinkedImages on a copy of text and hands
  /// the result over to done on the owner thread. False when no job could be
  /// started (the caller then shows the text as it is).
  bool ShowURLImage(const std::string& text, const std::string& room, size_t byteLimit, const std::string& exeDir,
                    bool linksToPictures, TShowText done);

  /// Chat pictures being fetched right now.
  size_t PendingDownloads() const;

 private:
  struct TShared {
    mutable std::mutex Mutex;
    std::set<std::string> Files;
    // Owner thread only.
    TEventList<const std::string&> Arrived;
  };
  bool StartDownload(const std::string& remote, const std::string& local, size_t maxBytes, bool webCache);

  std::shared_ptr<TOwnerLink> link_;
  std::string exeDir_;
  std::shared_ptr<TShared> shared_ = std::make_shared<TShared>();
  // Owner thread only: the cache file each service picture was asked for
  // under; bounded, as the addresses come from the server.
  std::unordered_map<std::string, std::string> chatImageFiles_;
  static constexpr size_t kMaxChatImageFiles = 4096;
};
