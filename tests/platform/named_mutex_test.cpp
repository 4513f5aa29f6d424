/*
 * Checks that a second holder of a name gets AlreadyExists until the first releases or its process
 * is killed. For the cross-process case, the test binary starts itself again. kRanAsHelper's
 * initializer runs during static initialization, before the tests, so the helper takes the mutex
 * and never reaches the test runner. The fixture gives each test its own runtime folder and
 * working folder.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::NamedMutex;

// Started again as a helper (this same program with NAMED_MUTEX_TEST_HOLD
// set), it takes the mutex, says so in the ready file and waits to be killed.
const bool kRanAsHelper = [] {
  const char* name = std::getenv("NAMED_MUTEX_TEST_HOLD");
  const char* ready = std::getenv("NAMED_MUTEX_TEST_READY");
  // Both variables must be set. In an ordinary run neither is, so the initializer returns false
  // and the tests run.
  if (!name || !ready) return false;
  NamedMutex mutex;
  NamedMutex::Result result = mutex.Create(name);
  testing_support::WriteFile(ready, result == NamedMutex::Result::Created ? "created" : "refused");
  // std::_Exit skips atexit handlers and static destructors. A refused helper ends with code 1; a
  // holder sleeps until it is killed.
  if (result != NamedMutex::Result::Created) std::_Exit(1);
  platform::SleepMs(60000);
  std::_Exit(0);
}();

constexpr char kName[] = "{D8337120-1C3E-46b2-8A89-A6A303EB5182}";

class NamedMutexTest : public ::testing::Test {
 protected:
  window_test::RuntimeFolderScope runtime_;
  testing_support::TempDir work_;
};

TEST_F(NamedMutexTest, ASecondHolderIsRefusedUntilTheFirstReleases) {
  NamedMutex first, second, other;
  EXPECT_EQ(first.Create(kName), NamedMutex::Result::Created);
  EXPECT_TRUE(first.IsHeld());
  EXPECT_EQ(second.Create(kName), NamedMutex::Result::AlreadyExists);
  EXPECT_FALSE(second.IsHeld());
  // Names are distinct, also those that differ only in characters a file
  // name cannot hold.
  EXPECT_EQ(other.Create("a/b"), NamedMutex::Result::Created);
  NamedMutex similar;
  EXPECT_EQ(similar.Create("a_b"), NamedMutex::Result::Created);
  first.Release();
  EXPECT_EQ(second.Create(kName), NamedMutex::Result::Created);
}

TEST_F(NamedMutexTest, HeldAgainstAnotherProcessAndFreedWhenTheHolderIsKilled) {
  std::string ready = work_ / "ready";
  window_test::SetEnv("NAMED_MUTEX_TEST_HOLD", kName);
  window_test::SetEnv("NAMED_MUTEX_TEST_READY", ready.c_str());
  platform::Process holder;
  bool started = holder.Start(window_test::SelfPath(), {});
  // The variables are cleared right after Start, whether it succeeded or not, so they do not stay
  // in this process's environment.
  window_test::SetEnv("NAMED_MUTEX_TEST_HOLD", nullptr);
  window_test::SetEnv("NAMED_MUTEX_TEST_READY", nullptr);
  ASSERT_TRUE(started);
  // Waits up to 20 seconds for the ready file, so the mutex is known to be held before this
  // process tries it.
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return !testing_support::ReadFile(ready).empty(); }, 20000));
  ASSERT_EQ(testing_support::ReadFile(ready), "created");

  NamedMutex mine;
  EXPECT_EQ(mine.Create(kName), NamedMutex::Result::AlreadyExists);
  ASSERT_TRUE(holder.Kill());
  int code = 0;
  ASSERT_EQ(holder.WaitForExit(10000, &code), platform::Process::Wait::Exited);
  EXPECT_EQ(mine.Create(kName), NamedMutex::Result::Created);
}

}  // namespace
