// The hand-over between a predecessor and the successor it starts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// One name per test: a forked successor keeps the predecessor's listening
// socket (and with it the name) until it ends, which may be after its test.
std::string Name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return "TarnwickTestHandover-" + std::to_string(::getpid()) + "-" + info->name();
}

TEST(Handover, TheSuccessorsSignalReleasesThePredecessor) {
  const std::string name = Name();
  auto waiter = platform::HandoverWaiter::Create(name);
  ASSERT_TRUE(waiter);
  const pid_t child = ::fork();
  if (child == 0) {
    const int h = platform::OpenHandover(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first frames
    platform::SignalHandover(h);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::_exit(h >= 0 ? 0 : 1);
  }
  const auto t0 = Clock::now();
  EXPECT_TRUE(waiter->Wait(child, 15000));
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
  ::waitpid(child, nullptr, 0);  // the successor holds the name until it ends
}

TEST(Handover, ASuccessorThatEndsFirstStopsTheWait) {
  auto waiter = platform::HandoverWaiter::Create(Name());
  ASSERT_TRUE(waiter);
  platform::SuspendedChild child;
  ASSERT_TRUE(platform::SpawnSuspended("/bin/true", {"true"}, child));
  platform::Resume(child);
  const auto t0 = Clock::now();
  EXPECT_FALSE(waiter->Wait(child.pid, 15000));
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
}

TEST(Handover, NoWaitingPredecessorMeansNoHandover) {
  EXPECT_EQ(platform::OpenHandover(Name() + "-nobody"), -1);
  platform::SignalHandover(-1);  // harmless
}

TEST(Handover, WaitingEndsAtTheTimeout) {
  auto waiter = platform::HandoverWaiter::Create(Name());
  ASSERT_TRUE(waiter);
  EXPECT_FALSE(platform::HandoverWaiter::Create(Name()));  // the name is taken
  platform::SuspendedChild sleeper;  // a successor that neither signals nor ends in time
  ASSERT_TRUE(platform::SpawnSuspended("/bin/sleep", {"sleep", "5"}, sleeper));
  platform::Resume(sleeper);
  const auto t0 = Clock::now();
  EXPECT_FALSE(waiter->Wait(sleeper.pid, 200));
  const auto waited = Clock::now() - t0;
  ::kill(sleeper.pid, SIGKILL);
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST(Process, AProgramThatCannotRunIsReportedAtResume) {
  platform::SuspendedChild child;
  ASSERT_TRUE(platform::SpawnSuspended("/nonexistent/tarnwick", {"tarnwick"}, child));
  EXPECT_FALSE(platform::Resume(child));
  EXPECT_EQ(errno, ENOENT);
  platform::SuspendedChild good;
  ASSERT_TRUE(platform::SpawnSuspended("/bin/true", {"true"}, good));
  EXPECT_TRUE(platform::Resume(good));
}

TEST(Process, OwnArgumentsStartWithTheProgram) {
  const auto args = platform::OwnArguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("platform_tests"), std::string::npos);
}

}  // namespace
