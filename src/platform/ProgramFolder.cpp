/*
 * Finds the per-user data folder, the settings file and the install folder from environment
 * variables with home-folder fallbacks, and prepares the data folder at start.
 * PrepareProgramFolder first creates the folder and its subfolders, then copies the asset trees
 * from the install folder, merging the error lines of both steps into one result. Every folder
 * made here goes through CreatePrivateFolders, so a new folder gets mode 0700.
 */
#include "platform/ProgramFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// HOME comes first, then the password entry of the current user, and "/tmp" when neither gives a
// folder.
std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// Adds at most one slash, and an empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

// The XDG base folders must be absolute; a relative value is ignored.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
  std::string v = EnvOrEmpty(variable);
  if (!v.empty() && v.front() == '/') return v;
  return HomeFolder() + "/" + fallbackBelowHome;
}

}  // namespace

std::string ExeDir() {
  std::string home = EnvOrEmpty("ZELK_HOME");
  // ZELK_HOME wins over the XDG variables.
  if (!home.empty()) return WithSlash(home);
  return WithSlash(XdgFolder("XDG_DATA_HOME", ".local/share") + "/zelk");
}

std::string RegistryFileName() {
  std::string home = EnvOrEmpty("ZELK_HOME");
  if (!home.empty()) return WithSlash(home) + "zelk.reg";
  return XdgFolder("XDG_CONFIG_HOME", ".config") + "/zelk/zelk.reg";
}

std::string InstallDataDir() {
  std::string dir = EnvOrEmpty("ZELK_DATA_DIR");
  if (!dir.empty()) return WithSlash(dir);
  std::error_code ec;
  // When the executable's link cannot be read the result is empty, which CopyShippedAssets takes
  // as nothing to copy.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // lexically_normal folds the "..": "/usr/bin/zelk" gives "/usr/share/zelk/".
  return WithSlash((exe.parent_path() / ".." / "share" / "zelk").lexically_normal().string());
}

bool CreatePrivateFolders(const fs::path& path, std::error_code& ec) {
  ec.clear();
  fs::path prefix;
  // prefix grows one component at a time; the root and dot components are only appended, never
  // passed to mkdir.
  for (const fs::path& part : path.lexically_normal()) {
    prefix /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) {
      ec.assign(errno, std::generic_category());
      return false;
    }
    struct stat st {};
    // stat follows links, so an existing link to a folder counts as a folder, while an existing
    // file fails with not_a_directory.
    if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      ec = std::make_error_code(std::errc::not_a_directory);
      return false;
    }
  }
  return true;
}

TFolderSetupResult CreateProgramFolders(const std::string& exeDir) {
  TFolderSetupResult result;
  // The empty name creates exeDir itself first, so the subfolders have a parent.
  for (const char* sub : {"", "Files", "LogMain", "LogPriv"}) {
    fs::path p = fs::path(exeDir) / sub;
    std::error_code ec;
    CreatePrivateFolders(p, ec);
    // The short-circuit keeps the creation error's message; when creation reported no error, ec
    // comes from is_directory.
    if (ec || !fs::is_directory(p, ec))
      result.Errors.push_back("Cannot create the folder \"" + p.string() + "\": " + ec.message());
  }
  return result;
}

TFolderSetupResult CopyShippedAssets(const std::string& installDir, const std::string& exeDir) {
  TFolderSetupResult result;
  if (installDir.empty()) return result;
  for (const char* asset : {"Images", "Sounds", "Effects"}) {
    fs::path from = fs::path(installDir) / asset;
    fs::path to = fs::path(exeDir) / asset;
    std::error_code ec;
    // symlink_status makes a linked asset folder count as missing, so it is skipped rather than
    // followed.
    if (!fs::is_directory(fs::symlink_status(from, ec))) continue;
    fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      result.Errors.push_back("Cannot read \"" + from.string() + "\": " + ec.message());
      continue;
    }
    auto copyOne = [&](const fs::directory_entry& entry) {
      std::error_code e;
      fs::path rel = entry.path().lexically_relative(from);
      fs::path dest = to / rel;
      fs::file_status st = entry.symlink_status(e);
      if (fs::is_directory(st)) {
        CreatePrivateFolders(dest, e);
      } else if (fs::is_regular_file(st)) {
        // Any existing destination, even a dangling link, is left as it is; skip_existing also
        // keeps copy_file from replacing a file that appears meanwhile.
        if (fs::exists(fs::symlink_status(dest, e))) return;
        CreatePrivateFolders(dest.parent_path(), e);
        if (fs::copy_file(entry.path(), dest, fs::copy_options::skip_existing, e)) ++result.FilesCopied;
      }
      if (e) result.Errors.push_back("Cannot copy \"" + entry.path().string() + "\": " + e.message());
    };
    // The target root is made before the walk so that files at the top of the tree have a folder.
    CreatePrivateFolders(to, ec);
    // increment(ec) ends this tree's walk at the first read error, and the files copied so far
    // stay.
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) {
        result.Errors.push_back("Cannot read \"" + from.string() + "\": " + ec.message());
        break;
      }
      copyOne(*it);
    }
  }
  return result;
}

TFolderSetupResult PrepareProgramFolder(const std::string& installDir, const std::string& exeDir) {
  TFolderSetupResult result = CreateProgramFolders(exeDir);
  TFolderSetupResult copied = CopyShippedAssets(installDir, exeDir);
  result.FilesCopied = copied.FilesCopied;
  result.Errors.insert(result.Errors.end(), copied.Errors.begin(), copied.Errors.end());
  return result;
}
