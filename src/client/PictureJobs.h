#pragma once
// The two picture workers: the chat picture cache download
// (TUpdateChatImageThread) and the inlining of linked pictures
// (TShowURLImageThread, whose result is the hand-over 2263 / 0x8D7). Both run
// as jobs of the owner's TOwnerLink, so a late download neither calls back
// after shutdown nor keeps the program from ending.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class TOwnerLink;

class TPictureJobs {
 public:
  /// Largest chat picture the cache takes.
  static constexpr size_t kChatImageMaxBytes = 1u << 20;

  explicit TPictureJobs(std::shared_ptr<TOwnerLink> link);

  /// TUpdateChatImageThread: when the remote picture exists, stores it as
  /// local (whose folder is created when missing). Reports nothing; a failed
  /// download leaves no file, so the next occurrence tries again. A second
  /// request for a file already being fetched is ignored. False when no job
  /// could be started.
  bool UpdateChatImage(const std::string& remote, const std::string& local);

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
  struct TPending {
    mutable std::mutex Mutex;
    std::set<std::string> Files;
  };
  std::shared_ptr<TOwnerLink> link_;
  std::shared_ptr<TPending> pending_ = std::make_shared<TPending>();
};
