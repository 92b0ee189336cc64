// The end of the system start-up: the default blend state, the service
// thread and the vertical-blank callback, driven at 60 Hz from a host
// thread as the runtime's vertical-blank thread would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "game/sound/music.h"
#include "game/system/startup_service.h"
#include "runtime/hle/d3d8/vertical_blank_callback.h"
#include "runtime/hle/xapi/sync_objects.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace game::system;

std::atomic<uint32_t> g_passes{0};
std::atomic<uint32_t> g_pass_ms{0};
std::vector<std::pair<uint32_t, uint32_t>> g_methods;

void WriteMethod(X86Context& ctx, uint8_t*) {
  g_methods.push_back({ctx.ecx, ctx.edx});
  guest::Return(ctx);
}

}  // namespace

// The streamed-sound pass: counted, and as slow as the test asks.
extern "C" void sub_000DD550(X86Context& ctx, uint8_t*) {
  g_passes.fetch_add(1);
  if (uint32_t ms = g_pass_ms.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

class StartupService : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    g_passes = 0;
    g_pass_ms = 0;
    g_methods.clear();
    RegisterGuest(kWriteMethod, WriteMethod);
    guest::Write32(kStateFlags, 0x10);
    guest::Write32(kBlankCount, 77);
    CallCdecl(sub_000DC7C9, {}, {.eax = 0xFA490, .ecx = 0x10, .ebx = 1, .esi = 0});
  }

  // Calls the callback at 60 Hz for `ms` milliseconds from a host thread
  // with a guest stack of its own; the number of calls.
  uint32_t Drive(uint32_t ms) {
    uint32_t calls = 0;
    std::thread([&] {
      X86Context blank{};
      blank.esp = Scratch() + 0xF0000;
      const auto start = std::chrono::steady_clock::now();
      auto next = start;
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
        guest::CallAddress(blank, guest::Read32(d3d::kVerticalBlankCallback));
        ++calls;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
    }).join();
    return calls;
  }
};

TEST_F(StartupService, LeavesBlendingOnAndInstallsTheService) {
  for (uint32_t a : {0xFA480u, 0xFA490u, 0xFA500u, 0xFA510u}) EXPECT_EQ(guest::Read32(a), 1u);
  EXPECT_EQ(guest::Read32(0xFA590), 0u);
  EXPECT_EQ(guest::Read32(kStateFlags), 0x811u);
  EXPECT_EQ(g_methods, (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0x40304, 1}, {0x40344, 0x302}, {0x40348, 0x303}}));
  EXPECT_EQ(guest::Read32(0xFA43C), 1u);
  EXPECT_EQ(guest::Read32(0xFA448), 0x302u);
  EXPECT_EQ(guest::Read32(0xFA44C), 0x303u);
  EXPECT_EQ(guest::Read32(0xFA35C), 2u);
  EXPECT_EQ(guest::Read32(0xFA390), 4u);
  EXPECT_EQ(guest::Read32(kBlankCount), 0u);
  EXPECT_NE(guest::Read32(kServiceEvent), 0u);
  const uint32_t thread = guest::Read32(kServiceThread);
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(CallStdcall(sub_000DF8B9, {thread}), kServicePriority);
  EXPECT_EQ(guest::Read32(d3d::kVerticalBlankCallback), kBlankCallback);
  // No pass runs before the first blank.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_passes.load(), 0u);
}

TEST_F(StartupService, SixtyBlanksASecondGiveAboutSixtyPasses) {
  const uint32_t calls = Drive(1000);
  EXPECT_EQ(guest::Read32(kBlankCount), calls);
  EXPECT_GE(calls, 50u);
  EXPECT_LE(calls, 61u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(g_passes.load(), calls * 3 / 4);
  EXPECT_LE(g_passes.load(), calls);
}

TEST_F(StartupService, ASlowPassLosesPulsesAndNeverRunsTwiceForOne) {
  g_pass_ms = 45;
  const uint32_t calls = Drive(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // At most one pass per 45 ms, and never more than one per blank.
  EXPECT_LE(g_passes.load(), 1000u / 45 + 2);
  EXPECT_GE(g_passes.load(), 5u);
  EXPECT_LT(g_passes.load(), calls);
}

}  // namespace
