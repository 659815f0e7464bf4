/*
 * Turns addresses of chat resources into files the program may read, and checks, names and trims
 * the local cache of web pictures. A local address passes through ChatResourceLocalPath (scheme,
 * host, percent-decoding), AllowedChatResource (canonical path inside one of the resource folders
 * under exeDir, regular file) and LoadChatResource (opens the file again and checks its type and
 * size on what was opened). Web addresses are checked by WebPictureAddressAllowed and named by a
 * hash in WebPictureCacheFile. PruneWebPictureCache removes the oldest files of the cache folder
 * first.
 */
#include "platform/ChatResources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text/TextFunctions.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; false on a broken escape or a NUL byte, which would cut
// the path short behind our back.
bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two characters after '%', so "%4" at the end fails.
      if (i + 2 >= text.size()) return false;
      int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      // Example: "%2F" gives '/'; a decoded character is not decoded again, so "%2541" yields
      // "%41".
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return false;
    out.push_back(c);
  }
  return true;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath resolves links, "." and "..", and fails on a path that does not exist; the result is
  // then empty.
  if (::realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

}  // namespace

std::string ChatResourceLocalPath(std::string_view url) {
  std::string_view rest = url;
  if (rest.size() >= 5 && SameTextAscii(rest.substr(0, 5), "file:")) {
    rest.remove_prefix(5);
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      size_t slash = rest.find('/');
      // Without a slash after the host there is no path, so nothing is returned.
      if (slash == std::string_view::npos) return {};
      std::string_view host = rest.substr(0, slash);
      // A picture on another machine is not ours to read.
      if (!host.empty() && !SameTextAscii(host, "localhost")) return {};
      rest.remove_prefix(slash);
    }
  }
  // Only absolute paths: a relative one would be read against whatever the
  // current folder happens to be.
  if (rest.empty() || rest.front() != '/') return {};
  size_t cut = rest.find_first_of("?#");
  // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the file name.
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  std::string path;
  if (!PercentDecode(rest, path)) return {};
  return path;
}

std::string AllowedChatResource(std::string_view url, const std::string& exeDir) {
  std::string path = ChatResourceLocalPath(url);
  if (path.empty() || exeDir.empty()) return {};
  std::string resolved = RealPath(path);
  if (resolved.empty()) return {};
  std::string base = exeDir;
  // base gets a trailing slash so each folder name joins to it directly.
  if (base.back() != '/') base.push_back('/');
  for (std::string_view folder : kChatResourceFolders) {
    std::string root = RealPath(base + std::string(folder));
    if (root.empty()) continue;
    // The trailing slash makes the prefix test need a separator, so a sibling folder whose name
    // only begins with this one does not match, and the folder itself, being no longer than root,
    // is refused.
    root.push_back('/');
    if (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0) {
      struct stat st {};
      // The first folder that contains the path decides; anything but a regular file there is
      // refused without trying the other folders.
      if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
      return resolved;
    }
  }
  return {};
}

std::optional<std::string> LoadChatResource(std::string_view url, const std::string& exeDir, size_t maxBytes) {
  std::string path = AllowedChatResource(url, exeDir);
  if (path.empty()) return std::nullopt;
  // The path is canonical now; O_NOFOLLOW refuses a link swapped in since,
  // O_NONBLOCK keeps a FIFO swapped in from blocking the open, and the type
  // and size are checked again on what was really opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat st {};
  // A file that is too large or not regular leaves result empty.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= maxBytes) {
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    bool failed = false;
    // One byte more than announced tells a file that grew meanwhile.
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        // A read cut short by a signal is retried.
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    // More than st_size bytes means the file grew after fstat, and it is refused; a file that
    // shrank gives what was read, and an empty file gives an empty string rather than nullopt.
    if (!failed && got <= static_cast<size_t>(st.st_size)) {
      bytes.resize(got);
      result = std::move(bytes);
    }
  }
  ::close(fd);
  return result;
}

bool WebPictureAddressAllowed(std::string_view url) {
  // The length limit is checked before any parsing.
  if (url.size() > kMaxWebPictureAddress) return false;
  std::string_view rest;
  if (url.size() > 7 && SameTextAscii(url.substr(0, 7), "http://"))
    rest = url.substr(7);
  else if (url.size() > 8 && SameTextAscii(url.substr(0, 8), "https://"))
    rest = url.substr(8);
  else
    return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user name in a picture address is a way to smuggle credentials or to
  // make an address look like another one; no picture needs it.
  if (authority.find('@') != std::string_view::npos) return false;
  // A port after the last ':' is cut off unless the authority ends with ']', which keeps a
  // bracketed IPv6 host whole: "[::1]:8080" gives "[::1]", and "[::1]" stays as it is.
  std::string_view host = authority.substr(0, authority.rfind(':') == std::string_view::npos ||
                                                      authority.back() == ']'
                                                  ? authority.size()
                                                  : authority.rfind(':'));
  return !host.empty();
}

std::string WebPictureCacheFile(std::string_view url, const std::string& exeDir) {
  if (!WebPictureAddressAllowed(url) || exeDir.empty()) return {};
  // FNV-1a: stable across runs and builds, so the cache outlives a restart.
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  // Sixteen hex digits, most significant first, one for each 4 bits of the 64-bit hash.
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[static_cast<size_t>(i)] = kHex[hash & 0xF];
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  std::string_view last = path.substr(path.rfind('/') + 1);
  size_t dot = last.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : LowerCaseAscii(last.substr(dot + 1));
  // Any other or missing extension becomes "img".
  if (ext != "gif" && ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "bmp" && ext != "webp") ext = "img";
  std::string base = exeDir;
  if (base.back() != '/') base.push_back('/');
  return base + kWebPictureFolder + name + "." + ext;
}

size_t PruneWebPictureCache(const std::string& folder, size_t maxFiles, size_t maxBytes, const std::string& keep) {
  namespace fs = std::filesystem;
  struct TFile {
    fs::path Path;
    fs::file_time_type Time;
    uintmax_t Size;
  };
  std::vector<TFile> files;
  std::error_code ec;
  // A listing error ends the scan quietly; what was listed so far is still pruned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    // is_regular_file follows links, so links are skipped explicitly; an entry whose size or time
    // cannot be read is left out and never deleted.
    if (!it->is_regular_file(e) || it->is_symlink(e)) continue;
    uintmax_t size = it->file_size(e);
    if (e) continue;
    fs::file_time_type time = it->last_write_time(e);
    if (e) continue;
    files.push_back({it->path(), time, size});
  }
  uintmax_t total = 0;
  for (const TFile& f : files) total += f.Size;
  // Sorted by write time, oldest first, so the oldest files are removed first.
  std::sort(files.begin(), files.end(), [](const TFile& a, const TFile& b) { return a.Time < b.Time; });
  size_t count = files.size(), deleted = 0;
  const fs::path kept(keep);
  for (const TFile& f : files) {
    // Stops once both the count and the total fit; with maxFiles 2 and three files within the byte
    // limit, one removal is enough.
    if (count <= maxFiles && total <= maxBytes) break;
    // The file named by keep is skipped, even when it is the oldest.
    if (!keep.empty() && f.Path == kept) continue;
    std::error_code e;
    // A file that cannot be removed still counts toward both limits, and the loop moves on to the
    // next one.
    if (fs::remove(f.Path, e)) {
      --count;
      total -= f.Size;
      ++deleted;
    }
  }
  return deleted;
}
