#pragma once
// The rewriting of room text that needs the disk or the network: service
// pictures pointed at the local cache, linked pictures downloaded and shown.
// The HTML and every name in it come from the server: a name that could
// leave its folder never reaches the file system, and only http/https
// addresses are fetched.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Asks for a chat picture to be fetched into the cache (remote, local).
using TStartChatImageDownload = std::function<void(const std::string& remote, const std::string& local)>;

/// Room text with the service's own pictures ("<img src=\"img/...") pointed
/// at the local cache below exeDir + "Images/<server>/", or at the web server
/// while the cache lacks them (a download is then asked for). With
/// showPictures false those pictures are removed.
std::string LocaliseChatImages(std::string_view html, std::string_view webServer, const std::string& exeDir,
                               bool showPictures, const TStartChatImageDownload& startDownload);

/// The network calls of InlineLinkedImages; the defaults are URLExists,
/// URLContentLength and DownloadFile.
struct TPictureFetch {
  std::function<bool(const std::string& url)> Exists;
  std::function<int64_t(const std::string& url)> ContentLength;
  std::function<bool(const std::string& url, const std::string& file, size_t maxBytes)> Download;
  static TPictureFetch Network();
};

/// Links to picture files replaced by the downloaded picture (kept in
/// exeDir + "Files/"); a picture larger than byteLimit leaves the link with
/// its size in kB after it. Blocking: network calls. Runs on a worker only.
std::string InlineLinkedImages(std::string_view html, size_t byteLimit, const std::string& exeDir,
                               bool linksToPictures, const TPictureFetch& fetch = TPictureFetch::Network());

