// From the executable's entry point to the mode loop: a disc image holds an
// executable whose section carries the mode and sub-mode tables and the seed
// source's pointer; the kernel boots it and its first guest thread runs the
// system library's start-up, which runs the game's main. The modules the
// main starts and the routines a frame calls are recording fakes; the
// movies are skipped, the loader mode ends in its first frame, and mode 2
// runs the script-program mode, whose fake script task ends it after five
// frames and chooses mode 10, the stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "game/main/game_main.h"
#include "game/modes/modes.h"
#include "runtime/app/log.h"
#include "runtime/cpu/function_map.h"
#include "runtime/kernel/boot/boot.h"
#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/xbe_builder.h"
#include "tests/game-modes/recorder.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

using modes_test::g_trace;
using namespace game::modes;

namespace {

namespace fs = std::filesystem;

constexpr int kScriptFrames = 5;
std::atomic<bool> g_stopped{false};
std::atomic<uint32_t> g_main_thread{0};
bool g_script_running = false;
int g_frames = 0;

uint32_t CurrentThreadId(const X86Context& ctx) {
  return guest::Read32(guest::Read32(ctx.fs + kernel::kKpcrCurrentThread) + kernel::kKthreadId);
}

}  // namespace

// The modules the main starts.
// What the mode handlers set up and tear down.
// The frame.
RECORDING_FAKE(0007B7E0, "pad update", 0, 0)

extern "C" void sub_0007BD30(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "create", 3);
  ctx.eax = 0x9A7000 + 0x40 * static_cast<uint32_t>(g_trace.size() % 16);
  guest::Return(ctx);
}

// The task walks: the loader task ends its mode at once; the script task
// ends its mode after five frames and chooses the stop.
extern "C" void sub_0007BE80(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "tasks", 2);
  if (guest::Arg(ctx, 0) == 0) {
    if (!g_script_running) {
      guest::Write32(kLeaveWord, 0xFFFFFFFF);
    } else if (++g_frames == kScriptFrames) {
      guest::Write32(kLeaveWord, 0xFFFFFFFF);
      guest::Write32(kModeWord, 10);
    }
  }
  guest::Return(ctx);
}

// The stop routine never returns: the thread parks on the host, so it never
// runs while the test program tears the guest down.
extern "C" void sub_00079520(X86Context& ctx, uint8_t*) {
  g_main_thread = CurrentThreadId(ctx);
  g_trace.push_back("stop");
  g_stopped = true;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The modules the main starts that this test leaves out.
RECORDING_FAKE(000728F0, "model instances", 0, 0)
RECORDING_FAKE(0006F570, "motion records", 2, 0)
RECORDING_FAKE(00050F10, "option words", 1, 0)
RECORDING_FAKE(0005C600, "slot data", 2, 0)
RECORDING_FAKE(0005A6E0, "ranking tables", 1, 0)
RECORDING_FAKE(00041B30, "game flow", 1, 0)

extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  modes_test::Record(ctx, "script", 3);
  g_script_running = true;
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr char kInitialiserName[] = "media player object";

}  // namespace

// The run-time library's first static initialiser.
extern "C" void sub_000EAA60(X86Context& ctx, uint8_t* base) {
  AddressFake<kInitialiserName, 0>(ctx, base);
}

namespace {

constexpr uint32_t kSection = 0x11000, kSectionEnd = 0x140000, kImageEnd = 0x9D4000;

std::vector<uint8_t> SectionBytes() {
  std::vector<uint8_t> bytes(kSectionEnd - kSection, 0);  // no kernel imports at its start
  auto put = [&](uint32_t address, uint32_t value) {
    std::memcpy(&bytes[address - kSection], &value, 4);
  };
  for (uint32_t m = 0; m < 10; ++m) put(0x7D5A4 + 4 * m, 0x7D461);  // nothing
  put(0x7D5A4 + 4 * 2, 0x7D458);                                    // the script program
  for (uint32_t s = 0; s < 11; ++s) put(0x7D5CC + 4 * s, 0x7D596);
  put(0x13FDFC, 0x13FE00);  // the seed source's pointer and its value
  put(0x13FE00, 0x5EED);
  return bytes;
}

TEST(BootToModeLoop, TheEntryRunsTheMainOnTheFirstThreadThroughTheModes) {
  // A boot happens once in a process: its first thread parks in the stop.
  harness::InFreshProcess([] {
    fixtures::ScratchFolder folder;
    logx::Init(folder.path().string(), "boot-main", false);
    fs::create_directories(folder / "hdd");

    fixtures::XbeOptions spec;
    spec.sections = {{".text", SectionBytes(), fixtures::kXbePreload, kImageEnd - kSection}};
    spec.entry_offset = X86EntryPoint - kSection;
    spec.libraries = {{"XAPILIB"}};
    const fixtures::Xbe xbe = fixtures::BuildXbe(spec);
    const fs::path disc = folder / "game.iso";
    fixtures::DiscBuilder().File("default.xbe", xbe.bytes).WritePlain(disc);
    auto image = std::make_unique<kernel::Disc>();
    std::string error;
    ASSERT_TRUE(image->Open(disc, error)) << error;
    kernel::MountDisc(std::move(image));
    ASSERT_TRUE(kernel::Boot(xbe.bytes, "default.xbe", disc.string(), (folder / "hdd").string()));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g_stopped && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(g_stopped);
    EXPECT_EQ(g_main_thread.load(), kernel::kFirstThreadId);

    // Start-up up to the loader mode, in order.
    const std::vector<std::string> start(g_trace.begin(), g_trace.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string>{"media player object", "system", "pads",
                                               "game heap 1200000"}));
    // Both start-up movies were asked for and skipped; the script mode ran.
    EXPECT_EQ(modes_test::Matching("movie"),
              (std::vector<std::string>{"movie 17 4 0", "movie 0 4 0"}));
    EXPECT_EQ(modes_test::Matching("script"), std::vector<std::string>{"script 14756C 5 0"});
    // One loader frame and five script frames, each in the frame's order.
    const std::vector<std::string> frame = {"loader step 0", "frame begin", "pad update",
                                            "tasks 0 5",     "entry walk",  "tasks 5 19",
                                            "present",       "message 8"};
    EXPECT_EQ(modes_test::Matching("present").size(), 1u + kScriptFrames);
    size_t frames = 0;
    for (auto it = g_trace.begin(); it != g_trace.end(); ++it) {
      if (*it != "loader step 0") continue;
      ASSERT_LE(frame.size(), static_cast<size_t>(g_trace.end() - it));
      EXPECT_EQ(std::vector<std::string>(it, it + frame.size()), frame);
      ++frames;
    }
    EXPECT_EQ(frames, 1u + kScriptFrames);
    EXPECT_EQ(g_trace.back(), "stop");
    EXPECT_EQ(*(g_trace.end() - 2), "release FF 10000");
    EXPECT_EQ(harness::LogText().find("trap"), std::string::npos);
  });
}

}  // namespace
