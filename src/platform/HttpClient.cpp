#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/LocalFiles.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

// libcurl is loaded when the first request is made, not at start: with the
// libraries it brings along (two TLS stacks, Kerberos, LDAP, SSH, ...) it
// takes some 5 MiB of resident memory, and most runs never download a
// picture or ask for a room's user list. The calls go through this table.
struct TCurl {
  decltype(&::curl_global_init) GlobalInit = nullptr;
  decltype(&::curl_easy_init) EasyInit = nullptr;
  decltype(&::curl_easy_setopt) EasySetopt = nullptr;
  decltype(&::curl_easy_perform) EasyPerform = nullptr;
  decltype(&::curl_easy_getinfo) EasyGetinfo = nullptr;
  decltype(&::curl_easy_cleanup) EasyCleanup = nullptr;
  decltype(&::curl_easy_strerror) EasyStrerror = nullptr;
  /// Loaded and set up; false when the library could not be had.
  bool Ready = false;
};

template <typename TFn>
bool Bind(void* lib, const char* name, TFn& fn) {
  fn = reinterpret_cast<TFn>(dlsym(lib, name));
  return fn != nullptr;
}

const TCurl& EnsureCurlInitialised() {
  // curl_global_init must run once before any handle exists and is not safe
  // to race; workers may be the first to get here. The library stays loaded
  // for the rest of the process.
  static TCurl curl;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
      if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    if (lib == nullptr) return;
    bool bound = Bind(lib, "curl_global_init", curl.GlobalInit) && Bind(lib, "curl_easy_init", curl.EasyInit) &&
                 Bind(lib, "curl_easy_setopt", curl.EasySetopt) &&
                 Bind(lib, "curl_easy_perform", curl.EasyPerform) &&
                 Bind(lib, "curl_easy_getinfo", curl.EasyGetinfo) &&
                 Bind(lib, "curl_easy_cleanup", curl.EasyCleanup) &&
                 Bind(lib, "curl_easy_strerror", curl.EasyStrerror);
    curl.Ready = bound && curl.GlobalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return curl;
}

struct TTransfer {
  CURL* Handle = nullptr;
  const THttpSink* Sink = nullptr;
  size_t MaxBytes = 0;
  size_t Received = 0;
  bool HeadersOnly = false;
  bool StoppedAfterHeaders = false;
  bool CapExceeded = false;
  bool SinkRefused = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  long status = 0;
  EnsureCurlInitialised().EasyGetinfo(t->Handle, CURLINFO_RESPONSE_CODE, &status);
  const bool redirect = status >= 300 && status < 400;
  if (t->HeadersOnly && !redirect) {
    t->StoppedAfterHeaders = true;
    return 0;
  }
  // Discarded bodies (redirects, error pages) count too: the cap bounds what
  // the server can make us read, not just what we keep.
  if (n > t->MaxBytes - t->Received) {
    t->CapExceeded = true;
    return 0;
  }
  t->Received += n;
  if (status < 200 || status >= 300 || t->Sink == nullptr) return n;
  if (!(*t->Sink)(data, n)) {
    t->SinkRefused = true;
    return 0;
  }
  return n;
}

struct TCurlDeleter {
  void operator()(CURL* h) const { EnsureCurlInitialised().EasyCleanup(h); }
};

}  // namespace

void HttpGlobalInit() { EnsureCurlInitialised(); }

THttpResponse HttpGet(const std::string& url, const THttpSink& sink, const THttpOptions& options) {
  THttpResponse response;
  if (url.empty() || url.find('\0') != std::string::npos) {
    response.Error = "bad address";
    return response;
  }
  const TCurl& curl = EnsureCurlInitialised();
  if (!curl.Ready) {
    response.Error = "the HTTP library (libcurl) could not be loaded";
    return response;
  }
  std::unique_ptr<CURL, TCurlDeleter> handle(curl.EasyInit());
  if (!handle) {
    response.Error = "curl_easy_init failed";
    return response;
  }
  CURL* h = handle.get();
  TTransfer transfer;
  transfer.Handle = h;
  transfer.Sink = sink ? &sink : nullptr;
  transfer.MaxBytes = options.MaxBodyBytes;
  transfer.HeadersOnly = options.HeadersOnly;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl.EasySetopt(h, CURLOPT_URL, url.c_str());
  curl.EasySetopt(h, CURLOPT_HTTPGET, 1L);
  curl.EasySetopt(h, CURLOPT_USERAGENT, kHttpUserAgent);
  curl.EasySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.EasySetopt(h, CURLOPT_MAXREDIRS, options.MaxRedirects);
  curl.EasySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  curl.EasySetopt(h, CURLOPT_TIMEOUT_MS, options.TotalTimeoutMs);
  // Worker threads must not get SIGALRM from the resolver's time-outs.
  curl.EasySetopt(h, CURLOPT_NOSIGNAL, 1L);
  // Addresses come from chat text: no file://, no other scheme.
  curl.EasySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.EasySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.EasySetopt(h, CURLOPT_PROXY, "");
  curl.EasySetopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl.EasySetopt(h, CURLOPT_WRITEDATA, &transfer);
  curl.EasySetopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  if (!options.HeadersOnly)
    curl.EasySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBodyBytes));

  CURLcode rc = curl.EasyPerform(h);

  curl.EasyGetinfo(h, CURLINFO_RESPONSE_CODE, &response.Status);
  curl_off_t length = -1;
  if (curl.EasyGetinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    response.ContentLength = length;
  response.CapExceeded = transfer.CapExceeded || rc == CURLE_FILESIZE_EXCEEDED;
  response.Completed =
      (rc == CURLE_OK && !options.HeadersOnly) ||
      (options.HeadersOnly && (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.StoppedAfterHeaders)));
  if (response.Status == 0) response.Completed = false;
  if (!response.Completed) {
    response.Error = errorBuffer[0] ? errorBuffer : curl.EasyStrerror(rc);
    if (transfer.CapExceeded) response.Error = "body larger than the cap";
  }
  return response;
}

THttpResponse HttpGet(const std::string& url, const THttpOptions& options) {
  std::string body;
  THttpSink sink = [&body](const char* data, size_t size) {
    body.append(data, size);
    return true;
  };
  THttpResponse response = HttpGet(url, sink, options);
  if (response.Succeeded()) response.Body = std::move(body);
  return response;
}

bool URLExists(const std::string& url) {
  THttpOptions options;
  options.HeadersOnly = true;
  THttpResponse response = HttpGet(url, THttpSink{}, options);
  return response.Completed && response.Status == 200;
}

int64_t URLContentLength(const std::string& url) {
  THttpOptions options;
  options.HeadersOnly = true;
  THttpResponse response = HttpGet(url, THttpSink{}, options);
  return response.Completed ? response.ContentLength : -1;
}

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t w = ::write(fd, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

/// Creates a fresh temporary file next to target, readable by its owner only
/// whatever the umask (what a server made us download is nobody else's to
/// read); -1 when the folder does not take one.
int CreateTempBeside(const std::string& target, std::string& tempName) {
  static std::atomic<unsigned> counter{0};
  std::string folder;
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) folder = target.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".zelk-dl-%ld-%u.part", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    tempName = folder + suffix;
    int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

}  // namespace

bool DownloadFile(const std::string& url, const std::string& file, size_t maxBytes) {
  const std::string name = ReplaceAll("%20", " ", file);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (IsFileLocked(name)) return false;
  std::string tempName;
  int fd = CreateTempBeside(name, tempName);
  if (fd < 0) return false;

  bool writeFailed = false;
  THttpSink sink = [fd, &writeFailed](const char* data, size_t size) {
    if (!WriteAll(fd, data, size)) writeFailed = true;
    return !writeFailed;
  };
  THttpOptions options;
  options.MaxBodyBytes = maxBytes;
  THttpResponse response = HttpGet(url, sink, options);

  bool ok = response.Succeeded() && !writeFailed;
  // The file is renamed into place right after; without the flush a crash
  // could leave an empty picture under the final name.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tempName.c_str(), name.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tempName.c_str());
  return ok;
}
