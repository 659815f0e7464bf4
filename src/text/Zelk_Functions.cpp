#include "text/Zelk_Functions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "text/TavolinFunctions.h"

#if !defined(ZELK_VERSION_MAJOR) || !defined(ZELK_VERSION_MINOR) || !defined(ZELK_VERSION_PATCH) || \
    !defined(ZELK_VERSION_TWEAK)
#error "The build must define ZELK_VERSION_MAJOR, _MINOR, _PATCH and _TWEAK"
#endif

std::string SlashesToBackslashes(std::string_view text) { return ReplaceChar(text, '/', '\\'); }

std::string Capitalize(std::string_view text) {
  std::string out = LowerCaseAscii(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string FileExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return LowerCaseAscii(name);
  return LowerCaseAscii(name.substr(dot + 1));
}

std::string SafeFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '|':
      case '<': case '>': case '"': case '?': case '.':
      // Windows-1250 leaves these five without a letter; as UTF-8 they
      // would become C1 control characters.
      case '\x81': case '\x83': case '\x88': case '\x90': case '\x98':
        c = '_';
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '_';
        break;
    }
  }
  return out;
}

bool IsOpenableUrl(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\x7F') return false;
  const std::string lower = LowerCaseAscii(url.substr(0, 8));
  for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
    if (lower.compare(0, scheme.size(), scheme) != 0) continue;
    // A host must follow: "http:///etc/passwd" names none.
    std::string_view rest = url.substr(scheme.size());
    return !rest.empty() && rest.front() != '/' && rest.front() != '\\' && rest.front() != '?' &&
           rest.front() != '#';
  }
  return lower.compare(0, 7, "mailto:") == 0 && url.size() > 7;
}

std::string PictureFolderName(std::string_view codeBase) {
  std::string name = Trim(ReplaceAll("http://", "", LowerCaseAscii(codeBase)));
  if (name == "." || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    return {};
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return {};
  return name;
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '\\') out.push_back('\\');
  return out;
}

std::string TimePrefix(const TClock& clock) {
  TLocalTime t = clock.LocalNow();
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.Hour % 100, t.Minute % 100, t.Second % 100);
  return std::string("<font color=\"GRAY\">[") + time + "] </font>";
}

bool IsFileLocked(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return false;
  // A pipe, socket or device is never ours to overwrite, and opening one can
  // block or have side effects, so it counts as in use without being opened.
  if (!S_ISREG(st.st_mode)) return true;
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno != ENOENT;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  bool locked = rc != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also releases our own lock
  return locked;
}

bool RegularFileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ListSubdirectories(const std::string& folder, std::vector<std::string>& list) {
  namespace fs = std::filesystem;
  try {
    std::string base = folder;
    if (base.empty()) return;
    if (base.back() != '/') base.push_back('/');
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(fs::path(base), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code dirEc;
      if (it->is_directory(dirEc)) found.push_back(base + it->path().filename().string());
    }
    // The file system hands entries out in no useful order; the picture sets
    // are offered by name.
    std::sort(found.begin(), found.end());
    list.insert(list.end(), found.begin(), found.end());
  } catch (...) {
    // An unreadable folder simply lists nothing more.
  }
}

std::string Scramble(std::string_view text, uint8_t key) {
  std::string out(text.substr(0, 255));
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
  return out;
}

std::string FileVersionString(const std::string& fileName) {
  if (!fileName.empty()) {
    std::error_code ec;
    if (!std::filesystem::equivalent(fileName, "/proc/self/exe", ec) || ec) return {};
  }
  char version[64];
  std::snprintf(version, sizeof version, "%d.%d.%d.%d", ZELK_VERSION_MAJOR, ZELK_VERSION_MINOR,
                ZELK_VERSION_PATCH, ZELK_VERSION_TWEAK);
  return version;
}

std::string DefaultClientName() { return "Zelk " + FileVersionString(); }
