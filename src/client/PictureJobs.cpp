#include "client/PictureJobs.h"

#include <filesystem>

#include "client/ChatPictureFetch.h"
#include "platform/ContainedFailure.h"
#include "platform/HttpClient.h"
#include "platform/OwnerLink.h"
#include "text/PictureMarkup.h"

TPictureJobs::TPictureJobs(std::shared_ptr<TOwnerLink> link) : link_(std::move(link)) {}

bool TPictureJobs::UpdateChatImage(const std::string& remote, const std::string& local) {
  if (!link_ || local.empty()) return false;
  // Here on the owner thread, so that no worker is the first to set up the
  // HTTP library; not at start, as most runs never download anything.
  HttpGlobalInit();
  {
    std::lock_guard<std::mutex> lock(pending_->Mutex);
    if (!pending_->Files.insert(local).second) return true;
  }
  std::shared_ptr<TPending> pending = pending_;
  auto release = [pending, local] {
    std::lock_guard<std::mutex> lock(pending->Mutex);
    pending->Files.erase(local);
  };
  bool started = link_->StartJob([remote, local, release] {
    struct TRelease {
      decltype(release) Fn;
      ~TRelease() { Fn(); }
    } guard{release};
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(local).parent_path(), ec);
    if (URLExists(remote)) DownloadFile(remote, local, kChatImageMaxBytes);
  });
  if (!started) release();
  return started;
}

bool TPictureJobs::ShowURLImage(const std::string& text, const std::string& room, size_t byteLimit,
                                const std::string& exeDir, bool linksToPictures, TShowText done) {
  if (!link_) return false;
  HttpGlobalInit();
  std::weak_ptr<TOwnerLink> weak = link_;
  return link_->StartJob([text, room, byteLimit, exeDir, linksToPictures, done = std::move(done), weak] {
    // A failure here loses only the pictures, never the line.
    std::string result;
    try {
      result = InlineLinkedImages(text, byteLimit, exeDir, linksToPictures);
    } catch (...) {
      ContainedFailure("TPictureJobs::ShowURLImage");
      result = text;
    }
    if (auto link = weak.lock()) link->HandOver([&] { done(result, room); });
  });
}

size_t TPictureJobs::PendingDownloads() const {
  std::lock_guard<std::mutex> lock(pending_->Mutex);
  return pending_->Files.size();
}
