// Designed fallbacks stay silent for failures of the outside world and
// report programming errors, which the test main turns into test failures.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/ContainedFailure.h"
#include "platform/QueueSynchronizer.h"
#include "platform/SocketError.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"

namespace {

/// Collects reports for the length of a test, then puts the test main's
/// reporter back.
class TCollect {
 public:
  TCollect() {
    before_ = SetContainedFailureReporter([this](std::string_view where, const std::string& what) {
      Reports.push_back(std::string(where) + "|" + what);
    });
  }
  ~TCollect() { SetContainedFailureReporter(before_); }
  std::vector<std::string> Reports;

 private:
  TContainedFailureReporter before_;
};

void Contain(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ContainedFailure("here");
  }
}

}  // namespace

TEST(ContainedFailure, OutsideFailuresAreSilentProgrammingErrorsAreReported) {
  struct TCase {
    const char* name;
    std::function<void()> fail;
    bool reported;
  } cases[] = {
      {"runtime_error", [] { throw std::runtime_error("disk"); }, false},
      {"socket error", [] { throw TSocketError(ECONNRESET, "reset"); }, false},
      {"out of memory", [] { throw std::bad_alloc(); }, false},
      {"out_of_range", [] { (void)std::string("ab").at(5); }, true},
      {"logic_error", [] { throw std::logic_error("state"); }, true},
      {"bad_variant_access", [] { (void)std::get<int>(std::variant<int, double>(1.5)); }, true},
      {"bad_function_call", [] { std::function<void()>()(); }, true},
      {"not an exception", [] { throw 42; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCollect collect;
    Contain(c.fail);
    ASSERT_EQ(collect.Reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(collect.Reports[0].rfind("here|", 0), 0u) << collect.Reports[0];
    }
  }
}

TEST(ContainedFailure, AnnouncedFailuresAreCountedNotReported) {
  TCollect collect;
  {
    TExpectContainedFailures expected;
    Contain([] { throw std::logic_error("on purpose"); });
    Contain([] { throw std::runtime_error("outside"); });
    EXPECT_EQ(expected.Count(), 1);
  }
  EXPECT_TRUE(collect.Reports.empty());
  Contain([] { throw std::logic_error("after"); });
  EXPECT_EQ(collect.Reports.size(), 1u);
}

TEST(ContainedFailure, AHandlersProgrammingErrorLosesOnlyItsPacketAndIsReported) {
  TQueueSynchronizer sync;
  TTavolin client(sync);
  std::vector<std::string> users;
  client.OnUserIn = [&](const std::string& user, const std::string&, uint32_t, bool, bool) {
    if (user == "zly") (void)user.at(99);
    users.push_back(user);
  };
  TCollect collect;
  client.HandleChunk(BuildPacket(615, {0}, {"zly", "Salon", "c"}) + BuildPacket(615, {0}, {"ala", "Salon", "c"}));
  EXPECT_EQ(users, std::vector<std::string>{"ala"});
  ASSERT_EQ(collect.Reports.size(), 1u);
  EXPECT_EQ(collect.Reports[0].rfind("HandleUserIn|", 0), 0u) << collect.Reports[0];
}
