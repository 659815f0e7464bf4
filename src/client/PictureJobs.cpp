#include "client/PictureJobs.h"

#include <filesystem>

#include "client/ChatPictureFetch.h"
#include "platform/ChatResources.h"
#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "platform/HttpClient.h"
#include "platform/OwnerLink.h"
#include "text/PictureMarkup.h"

TPictureJobs::TPictureJobs(std::shared_ptr<TOwnerLink> link, std::string exeDir)
    : link_(std::move(link)), exeDir_(std::move(exeDir)) {}

bool TPictureJobs::UpdateChatImage(const std::string& remote, const std::string& local) {
  if (!link_ || local.empty()) return false;
  if (chatImageFiles_.size() >= kMaxChatImageFiles) chatImageFiles_.clear();
  chatImageFiles_[remote] = local;
  return StartDownload(remote, local, kChatImageMaxBytes, false);
}

std::string TPictureJobs::LocalFileFor(const std::string& url) const {
  auto it = chatImageFiles_.find(url);
  if (it != chatImageFiles_.end()) return it->second;
  return WebPictureCacheFile(url, exeDir_);
}

bool TPictureJobs::FetchPicture(const std::string& url) {
  if (!link_ || !WebPictureAddressAllowed(url)) return false;
  const std::string local = LocalFileFor(url);
  if (local.empty() || RegularFileExists(local)) return false;
  return StartDownload(url, local, kMaxWebPictureBytes, local == WebPictureCacheFile(url, exeDir_));
}

bool TPictureJobs::StartDownload(const std::string& remote, const std::string& local, size_t maxBytes,
                                 bool webCache) {
  // Here on the owner thread, so that no worker is the first to set up the
  // HTTP library; not at start, as most runs never download anything.
  HttpGlobalInit();
  {
    std::lock_guard<std::mutex> lock(shared_->Mutex);
    if (!shared_->Files.insert(local).second) return true;
  }
  std::shared_ptr<TShared> shared = shared_;
  auto release = [shared, local] {
    std::lock_guard<std::mutex> lock(shared->Mutex);
    shared->Files.erase(local);
  };
  std::weak_ptr<TOwnerLink> weak = link_;
  bool started = link_->StartJob([remote, local, maxBytes, webCache, release, shared, weak] {
    bool stored = false;
    {
      struct TRelease {
        decltype(release) Fn;
        ~TRelease() { Fn(); }
      } guard{release};
      std::error_code ec;
      const std::filesystem::path folder = std::filesystem::path(local).parent_path();
      std::filesystem::create_directories(folder, ec);
      if (webCache) {
        // One request: the cap and the status decide, there is nothing to
        // gain from asking first whether the picture exists.
        stored = DownloadFile(remote, local, maxBytes);
        if (stored) PruneWebPictureCache(folder.string(), kMaxWebPictureFiles, kMaxWebPictureCacheBytes, local);
      } else if (URLExists(remote)) {
        stored = DownloadFile(remote, local, maxBytes);
      }
    }
    // Announced after the file is released, so that a view asking at once
    // for the picture finds it in place and not "being fetched".
    if (stored)
      if (auto link = weak.lock()) link->HandOver([&] { shared->Arrived(remote); });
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
  std::lock_guard<std::mutex> lock(shared_->Mutex);
  return shared_->Files.size();
}
