#include "platform/LocalFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ContainedFailure.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

namespace {

// Writes all of data, retrying short writes; false on any failure.
bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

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
    ContainedFailure("ListSubdirectories");
  }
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

int OpenHTMLLog(const std::string& fileName, bool& created) {
  created = false;
  if (fileName.empty() || fileName.find('\0') != std::string::npos) return -1;
  // Logs hold private conversations, so a new file is readable by its owner
  // only. O_EXCL settles a race with another writer creating the same file:
  // whoever loses appends to the file the winner started.
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    do {
      fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) break;
    do {
      fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      created = true;
    } else if (errno != EEXIST) {
      break;
    }
  }
  return fd;
}

bool WriteHTMLLog(int fd, const std::string& bytes) { return WriteAll(fd, bytes); }

void AppendHTMLLog(const std::string& fileName, std::string_view html) {
  try {
    std::string record = HTMLLogRecord(html);
    bool created = false;
    int fd = OpenHTMLLog(fileName, created);
    if (fd < 0) return;
    if (created) record = PageTemplate() + "\r\n" + record;
    WriteAll(fd, record);
    ::close(fd);
  } catch (...) {
    // A record that cannot be logged is lost for the log only.
    ContainedFailure("AppendHTMLLog");
  }
}

