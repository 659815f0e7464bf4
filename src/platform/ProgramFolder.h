#pragma once
// Where the program keeps its data (the "program folder") and its settings
// file, and the folders it prepares at start.
//
//   ExeDir            $ZELK_HOME/, else $XDG_DATA_HOME/zelk/, else
//                     ~/.local/share/zelk/ (always with a trailing "/")
//   RegistryFileName  $ZELK_HOME/zelk.reg, else $XDG_CONFIG_HOME/zelk/zelk.reg,
//                     else ~/.config/zelk/zelk.reg
//
// The front ends turn "--home DIR" into ZELK_HOME before anything else runs.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

/// The per-user data folder with a trailing "/".
std::string ExeDir();

/// Full name of the settings file.
std::string RegistryFileName();

/// The folder the shipped assets are installed in: $ZELK_DATA_DIR when set,
/// else "<folder of the executable>/../share/zelk".
std::string InstallDataDir();

/// Result of preparing the program folder; each failure is one line.
struct TFolderSetupResult {
  std::vector<std::string> Errors;
  /// Files copied from the install folder.
  size_t FilesCopied = 0;
};

/// Creates path and every missing folder above it with mode 0700 (logs,
/// settings and the statistics of whom one met are the user's alone);
/// folders that exist keep their mode. False, with ec set, when path cannot
/// be made a folder.
bool CreatePrivateFolders(const std::filesystem::path& path, std::error_code& ec);

/// Creates exeDir and, if missing, "Files", "LogMain" and "LogPriv" in it.
TFolderSetupResult CreateProgramFolders(const std::string& exeDir);

/// Copies the shipped "Images", "Sounds" and "Effects" trees from installDir
/// into exeDir, file by file, where a file of that name is missing; never
/// overwrites a file and never follows a symbolic link. A missing install
/// folder or asset folder is not an error.
TFolderSetupResult CopyShippedAssets(const std::string& installDir, const std::string& exeDir);

/// Both steps above, as done at program start.
TFolderSetupResult PrepareProgramFolder(const std::string& installDir, const std::string& exeDir);
