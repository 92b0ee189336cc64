// A crash report under way on one thread while another ends the process in
// an orderly way: the orderly end waits, so the report is complete and the
// process dies of the crash, not with an orderly status.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "runtime/platform/crash_signals.h"

namespace {

std::atomic<bool> g_reporting{false};

void SlowReport(const platform::Crash&) {
  g_reporting = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  constexpr char kDone[] = "report complete\n";
  (void)::write(STDERR_FILENO, kDone, sizeof kDone - 1);
}

[[noreturn]] void CrashOnAThreadAndEndMeanwhile() {
  platform::InstallCrashHandler(&SlowReport);
  std::thread([] { ::raise(SIGSEGV); }).detach();
  while (!g_reporting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // What the window loop's end does (kernel::Shutdown) before it exits.
  platform::AwaitCrashReport();
  ::_exit(0);
}

TEST(CrashReportDeathTest, AnOrderlyEndMeanwhileWaitsForTheReport) {
  EXPECT_EXIT(CrashOnAThreadAndEndMeanwhile(), testing::KilledBySignal(SIGSEGV), "report complete");
}

// Without a report under way there is nothing to wait for.
TEST(CrashReport, AnOrderlyEndWithoutACrashDoesNotWait) {
  const auto start = std::chrono::steady_clock::now();
  platform::AwaitCrashReport();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
