/*
 * Checks where the program keeps its data folder and registry file for each mix of environment
 * variables, and how the working folders and shipped assets are set up in it. TEnvGuard changes
 * variables for one test or one loop pass and restores them when it is destroyed, so cases cannot
 * leak into each other. The remaining tests call CreateProgramFolders, PrepareProgramFolder and
 * CopyShippedAssets on folders under HomeDir() and read the results from TFolderSetupResult's
 * Errors and FilesCopied.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "TestEnv.h"
#include "platform/ProgramFolder.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;
using zelk::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class TEnvGuard {
 public:
  // Only the first Set of a name records the old value, so setting one variable twice still
  // restores what it held before the guard existed; a null value unsets the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // std::nullopt marks a variable that was absent, so the destructor unsets it instead of
      // setting it to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back every variable that Set touched, in map order, each to its saved text or to unset.
  ~TEnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

// Each row gives ZELK_HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and HOME, then the expected ExeDir and
// RegistryFileName. A non-empty ZELK_HOME puts both in one folder, and a trailing slash is not
// doubled ("/z/home/" stays "/z/home/"). Empty or relative XDG values fall back to HOME, e.g. HOME
// "/h" gives "/h/.local/share/zelk/" and "/h/.config/zelk/zelk.reg".
TEST(ProgramFolder, LocationsFollowTheEnvironment) {
  struct Case {
    const char *zelkHome, *dataHome, *configHome, *home;
    std::string exeDir, regFile;
  };
  const std::vector<Case> cases = {
      {"/z/home", "/xdg/data", "/xdg/config", "/h", "/z/home/", "/z/home/zelk.reg"},
      {"/z/home/", nullptr, nullptr, "/h", "/z/home/", "/z/home/zelk.reg"},
      {nullptr, "/xdg/data", "/xdg/config", "/h", "/xdg/data/zelk/", "/xdg/config/zelk/zelk.reg"},
      {nullptr, nullptr, nullptr, "/h", "/h/.local/share/zelk/", "/h/.config/zelk/zelk.reg"},
      {"", "", "", "/h", "/h/.local/share/zelk/", "/h/.config/zelk/zelk.reg"},
      {nullptr, "relative", "relative", "/h", "/h/.local/share/zelk/", "/h/.config/zelk/zelk.reg"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so every variable is restored before the next row is set.
    TEnvGuard env;
    env.Set("ZELK_HOME", c.zelkHome);
    env.Set("XDG_DATA_HOME", c.dataHome);
    env.Set("XDG_CONFIG_HOME", c.configHome);
    env.Set("HOME", c.home);
    EXPECT_EQ(ExeDir(), c.exeDir);
    EXPECT_EQ(RegistryFileName(), c.regFile);
  }
}

TEST(ProgramFolder, StartCreatesTheWorkingFolders) {
  // The test does not create data/zelk first, so the call is expected to create the missing
  // parents as well.
  std::string exeDir = (HomeDir() / "data" / "zelk").string() + "/";
  TFolderSetupResult r = CreateProgramFolders(exeDir);
  EXPECT_TRUE(r.Errors.empty());
  for (const char* sub : {"Files", "LogMain", "LogPriv"}) EXPECT_TRUE(fs::is_directory(exeDir + sub)) << sub;
  // Again, over existing folders: nothing to do, nothing wrong.
  EXPECT_TRUE(CreateProgramFolders(exeDir).Errors.empty());
}

TEST(ProgramFolder, AFileInTheWayIsReported) {
  std::string exeDir = HomeDir().string() + "/";
  // A regular file where the LogMain folder belongs must produce exactly one error that names it.
  WriteFileBytes(HomeDir() / "LogMain", "not a folder");
  TFolderSetupResult r = CreateProgramFolders(exeDir);
  ASSERT_EQ(r.Errors.size(), 1u);
  EXPECT_NE(r.Errors[0].find("LogMain"), std::string::npos);
}

// Two of the three shipped files are copied: hello.wav already exists in the target with the
// user's content and is left alone. The symlink pointing outside the install folder is not copied
// either.
TEST(ProgramFolder, ShippedAssetsAreCopiedWhereMissingOnly) {
  fs::path install = HomeDir() / "install";
  fs::create_directories(install / "Images" / "set1");
  fs::create_directories(install / "Sounds");
  WriteFileBytes(install / "Images" / "set1" / "usmiech.gif", "GIF-shipped");
  WriteFileBytes(install / "Images" / "logomain.png", "PNG-shipped");
  WriteFileBytes(install / "Sounds" / "hello.wav", "WAV-shipped");
  WriteFileBytes(HomeDir() / "secret", "outside");
  fs::create_symlink(HomeDir() / "secret", install / "Sounds" / "link.wav");

  fs::path exe = HomeDir() / "exe";
  fs::create_directories(exe / "Sounds");
  WriteFileBytes(exe / "Sounds" / "hello.wav", "user's own");

  TFolderSetupResult r = PrepareProgramFolder(install.string(), exe.string() + "/");
  EXPECT_TRUE(r.Errors.empty());
  EXPECT_EQ(r.FilesCopied, 2u);
  EXPECT_EQ(ReadFileBytes(exe / "Images" / "set1" / "usmiech.gif"), "GIF-shipped");
  EXPECT_EQ(ReadFileBytes(exe / "Images" / "logomain.png"), "PNG-shipped");
  EXPECT_EQ(ReadFileBytes(exe / "Sounds" / "hello.wav"), "user's own");
  // symlink_status looks at the link itself, so this also fails if a link was created whose target
  // does not resolve.
  EXPECT_FALSE(fs::exists(fs::symlink_status(exe / "Sounds" / "link.wav")));
  // Folders with no shipped counterpart are not created by the copy step, while Files comes from
  // the folder setup.
  EXPECT_FALSE(fs::exists(exe / "Effects")) << "no shipped Effects folder, nothing to copy";
  EXPECT_TRUE(fs::is_directory(exe / "Files"));

  // A second start copies nothing.
  EXPECT_EQ(CopyShippedAssets(install.string(), exe.string()).FilesCopied, 0u);
}

// Both a non-existent install path and an empty one give no errors and copy nothing.
TEST(ProgramFolder, AMissingInstallFolderIsNotAnError) {
  TFolderSetupResult r = CopyShippedAssets((HomeDir() / "nowhere").string(), HomeDir().string());
  EXPECT_TRUE(r.Errors.empty());
  EXPECT_EQ(r.FilesCopied, 0u);
  EXPECT_TRUE(CopyShippedAssets("", HomeDir().string()).Errors.empty());
}

TEST(ProgramFolder, InstallDataDirHonoursTheEnvironment) {
  TEnvGuard env;
  env.Set("ZELK_DATA_DIR", "/opt/zelk/share");
  // The variable's value gets a trailing slash appended.
  EXPECT_EQ(InstallDataDir(), "/opt/zelk/share/");
  env.Set("ZELK_DATA_DIR", nullptr);
  std::string dir = InstallDataDir();
  EXPECT_FALSE(dir.empty());
  // 11 is the length of "share/zelk/", the required ending of the default path.
  EXPECT_EQ(dir.substr(dir.size() - 11), "share/zelk/");
}
