#pragma once
// HTTP GET over libcurl for the worker threads (room user lists, chat
// pictures). Every call is blocking and self-contained: one easy handle per
// request, nothing shared between calls, so any number of workers may use it
// at once. Never call it from the owner thread.
//
// Every body an HTTP server sends is untrusted: each request carries a byte
// cap, and a transfer whose body grows past it is aborted whatever the
// Content-Length header claimed. Only http:// and https:// addresses are
// fetched (also after a redirect), and no proxy from the environment is used.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/// The User-Agent header sent with every request.
inline constexpr char kHttpUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)";

/// Default cap for DownloadFile.
inline constexpr size_t kDownloadMaxBytes = 8u << 20;

struct THttpOptions {
  /// The body may hold at most this many bytes; one more aborts the transfer.
  size_t MaxBodyBytes = 1u << 20;
  long ConnectTimeoutMs = 10000;
  /// Whole transfer, redirects included.
  long TotalTimeoutMs = 30000;
  long MaxRedirects = 5;
  /// Stop as soon as the final answer's headers are in (status and
  /// Content-Length are known, the body is not read).
  bool HeadersOnly = false;
};

struct THttpResponse {
  /// The transfer ended normally: an answer was received and, unless
  /// HeadersOnly, its whole body was read within the cap and the sink took it.
  bool Completed = false;
  /// Status of the final answer after redirects; 0 when none came.
  long Status = 0;
  /// Content-Length header of the final answer; -1 when absent or unknown.
  int64_t ContentLength = -1;
  /// The body grew past MaxBodyBytes (or Content-Length announced that).
  bool CapExceeded = false;
  /// Body, filled only by the HttpGet overload without a sink.
  std::string Body;
  /// libcurl's message for a failed transfer.
  std::string Error;

  /// Completed with a 2xx status.
  bool Succeeded() const { return Completed && Status >= 200 && Status < 300; }
};

/// Receives body bytes as they arrive; return false to abort the transfer.
using THttpSink = std::function<bool(const char* data, size_t size)>;

/// Sets up the HTTP library for the whole process. Every request does it on
/// first use, but the owner should call it once before starting HTTP jobs:
/// the library's set-up must not run on a worker while the process exits.
void HttpGlobalInit();

/// GET with the client's User-Agent, following redirects; the body is kept in
/// the response.
THttpResponse HttpGet(const std::string& url, const THttpOptions& options = {});

/// GET streaming the body of the final answer into sink. Bodies of non-2xx
/// answers are not passed to the sink.
THttpResponse HttpGet(const std::string& url, const THttpSink& sink, const THttpOptions& options);

/// True when a GET (redirects followed) ends with status 200; any failure
/// gives false. The body is not read.
bool URLExists(const std::string& url);

/// Content-Length of the answer to a GET (redirects followed), whatever its
/// status; -1 when no answer came or the answer has no Content-Length. The
/// body is not read.
int64_t URLContentLength(const std::string& url);

/// Stores the body of a GET of url in file, every "%20" of the file name
/// read as a space. Does nothing when IsFileLocked says the file is in use.
/// The body goes to a temporary file in the same folder that replaces the
/// file only after a complete 2xx answer within maxBytes, so a failed
/// download never leaves a partial file nor changes an existing one.
/// Returns true when the file was written.
bool DownloadFile(const std::string& url, const std::string& file, size_t maxBytes = kDownloadMaxBytes);
