// Shared main of every test executable: a fixed locale and time zone for the
// whole process, and a fresh ZELK_HOME for each test so that no test sees
// another's files or touches the real home folder.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <signal.h>
#include <stdlib.h>

#ifdef ZELK_TEST_QT_APP
#include <QApplication>
#endif

#include "platform/ContainedFailure.h"

namespace {

class TFreshHome : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      dir_ = pattern;
      setenv("ZELK_HOME", dir_.c_str(), 1);
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      dir_.clear();
    }
    unsetenv("ZELK_HOME");
  }

 private:
  std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  tzset();
  std::setlocale(LC_ALL, "C.UTF-8");
  // A peer that closes its end must not kill the test process.
  signal(SIGPIPE, SIG_IGN);
  ::testing::InitGoogleTest(&argc, argv);
#ifdef ZELK_TEST_QT_APP
  // Widget tests need the application object; the platform comes from
  // QT_QPA_PLATFORM (offscreen under CTest, and by default: test discovery
  // and plain runs must not need a display either).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshHome);
  // A programming error swallowed by a designed fallback fails the test
  // that ran into it.
  SetContainedFailureReporter([](std::string_view where, const std::string& what) {
    ADD_FAILURE() << "contained in " << where << ": " << what;
  });
  return RUN_ALL_TESTS();
}
