// The load queue and the per-frame loader step, with the system library's
// file calls counted, and the disc-error screen with recording fakes of the
// overlay's command-stream writers, the whole frame, the pads and sound.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "runtime/hle/xapi/files.h"
#include "tests/game-files/files_fixture.h"

namespace {
// Drives the load queue and the disc-error screen over a small generated disc and checks them by
// the calls they make. Routines defined here under the game's own names write to g_events, while
// the four file calls are counted and then passed on. A test queues a file by name, steps the
// loader until nothing is pending, then asks by the same name again to collect the data. The
// screen tests set the loader flags, call sub_00078D70 and compare the events, some using
// g_on_pads to clear the flags after a chosen pass.
std::vector<std::string> g_events;
// Counts opens, reads, polls and closes together; tests compare its value before and after a step.
uint32_t g_file_operations = 0;
std::function<void()> g_on_pads;  // what the pad update does besides recording
}  // namespace

// Defines sub_ADDR here and forwards to __imp__sub_ADDR, so the file call still takes place. All
// four kinds are counted, but only an open is logged, with the name it was given.
#define COUNTED_FILE_CALL(ADDR, WHAT)                                          \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) {                 \
    ++g_file_operations;                                                       \
    if (std::string(WHAT) == "open")                                           \
      g_events.push_back("open " + game::files::ReadName(guest::Arg(ctx, 0))); \
    __imp__sub_##ADDR(ctx, base);                                              \
  }
COUNTED_FILE_CALL(000DDED0, "open")
COUNTED_FILE_CALL(000DEDFB, "read")
COUNTED_FILE_CALL(000DF311, "poll")
COUNTED_FILE_CALL(000DDC5A, "close")

#define RECORDED(ADDR, TEXT)                              \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    g_events.push_back(TEXT);                             \
    ctx.eax = 1;                                          \
    guest::Return(ctx);                                   \
  }
RECORDED(00079220, "whole frame")
RECORDED(000C2900, "sound service")
RECORDED(000C20E0, "C20E0")
RECORDED(00026A00, "prepare")
RECORDED(000C0680, "display flags")

// The overlay's command-stream writers: each records its op and arguments.
#define WRITER(ADDR, OP, ARGS)                                                \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) {                     \
    std::string text = "op" + std::to_string(OP);                             \
    for (int i = 0; i < (ARGS); ++i)                                          \
      text += " " + std::to_string(static_cast<int32_t>(guest::Arg(ctx, i))); \
    g_events.push_back(text);                                                 \
    guest::Return(ctx);                                                       \
  }
WRITER(000B47B0, 156, 7)
WRITER(000B3FA0, 139, 2)
WRITER(000B3DE0, 135, 1)
WRITER(000B4230, 145, 1)
WRITER(000B3CA0, 132, 2)
WRITER(000B41D0, 144, 1)

extern "C" void sub_000B3AB0(X86Context& ctx, uint8_t*) {
  g_events.push_back("line " + game::files::ReadName(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  // Logged before the hook runs, so a pass whose hook clears the flags still ends with "pads" in
  // the expected list.
  g_events.push_back("pads");
  if (g_on_pads) g_on_pads();
  guest::Return(ctx);
}

namespace {

using namespace game::files;
using namespace game::files::queue;
using files_fixture::Bytes;
using fixtures::Pattern;

// The answer of a load call whose file has not arrived yet, -1 as an unsigned word. It differs
// from 0, which means the request ended without data.
constexpr uint32_t kStill = 0xFFFFFFFF;

class LoaderTest : public files_fixture::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fixtures::DiscBuilder game = SmallGame();
    game.File("data/a.bin", Pattern(3000, 1)).File("data/b.bin", Pattern(100, 2));
    // Seventeen files, one more than the queue's 16 entries, for the test that overfills it.
    for (int i = 0; i < 17; ++i) game.File("many/" + std::to_string(i), "x");
    Mount(game);
    // The first two lines make up the short message and the other six the long one; ScreenPass
    // expects them in this order.
    const char* lines[] = {"DISC", "ERROR", "one", "two", "three", "four", "five", "six"};
    const uint32_t slots[] = {0x14E3A0, 0x14E3A4, 0x14E460, 0x14E464,
                              0x14E468, 0x14E46C, 0x14E470, 0x14E474};
    for (int i = 0; i < 8; ++i) {
      // The slots hold addresses in Text's ring of 64, so the lines stay intact for the next 56
      // Text calls of a test.
      guest::Write32(slots[i], Text(lines[i]));
    }
    // Cleared after Mount, so that file calls made while mounting do not count.
    g_events.clear();
    g_file_operations = 0;
  }

  // The first call for a name queues it. A later one returns -1 while the file is loading, then
  // the block or 0, and that answer also frees the queue entry.
  uint32_t LoadGame(const std::string& name) { return CallCdecl(sub_00078FF0, {Text(name)}); }
  uint32_t InUse() { return guest::Read16(kInUse); }
  uint32_t Pending() { return CallCdecl(sub_00078CA0); }
  std::vector<std::string> Opens() {
    std::vector<std::string> out;
    for (const std::string& e : g_events)
      if (e.rfind("open ", 0) == 0) out.push_back(e);
    return out;
  }
  // Steps until nothing is pending; the steps taken.
  int StepUntilDone(int limit = 40) {
    int steps = 0;
    // The limit ends the loop when a request never finishes; the caller's check on the step count
    // or the data then fails.
    while (Pending() != 0 && steps < limit) {
      const uint32_t before = g_file_operations;
      Step();
      // A step may make at most one file call, which spreads a load over several frames.
      EXPECT_LE(g_file_operations - before, 1u) << "step " << steps;
      ++steps;
    }
    return steps;
  }
};

TEST_F(LoaderTest, ARequestGivesMinusOneUntilItsFileIsRead) {
  EXPECT_EQ(LoadGame("data/a.bin"), kStill);
  EXPECT_EQ(InUse(), 1u);
  // Asking again for a queued name finds its entry, so the count stays at 1.
  EXPECT_EQ(LoadGame("data/a.bin"), kStill);
  EXPECT_EQ(InUse(), 1u);
  EXPECT_EQ(StepUntilDone(), 6);
  const uint32_t block = LoadGame("data/a.bin");
  ASSERT_NE(block, 0u);
  ASSERT_NE(block, kStill);
  // The 3000 bytes are read as two sectors of 2048, hence a block of 4096.
  EXPECT_EQ(CallCdecl(sub_0007A250, {block}), 4096u);  // whole sectors
  EXPECT_EQ(Read(block, 3000), Pattern(3000, 1));
  EXPECT_EQ(InUse(), 0u);
  // The next call is a new request.
  EXPECT_EQ(LoadGame("data/a.bin"), kStill);
  EXPECT_EQ(InUse(), 1u);
}

TEST_F(LoaderTest, RequestsAreServedOldestFirst) {
  EXPECT_EQ(CallCdecl(sub_000790B0, {Text("data/b.bin")}), kStill);
  EXPECT_EQ(CallCdecl(sub_00079050, {Text("data/a.bin")}), kStill);
  // Six steps finish the first request and no more: the second is still pending and its file has
  // not been opened.
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(Opens(), std::vector<std::string>{"open d:\\data\\b.bin"});
  EXPECT_EQ(Pending(), 1u);
  StepUntilDone();
  EXPECT_EQ(Opens(), (std::vector<std::string>{"open d:\\data\\b.bin", "open d:\\data\\a.bin"}));
  const uint32_t engine = CallCdecl(sub_000790B0, {Text("data/b.bin")});
  EXPECT_EQ(Read(engine, 100), Pattern(100, 2));
  // Only the file asked for through sub_000790B0 is counted as an engine block; the one from
  // sub_00079050 is not.
  EXPECT_EQ(EngineBlocks(), 1u);
  EXPECT_EQ(Read(CallCdecl(sub_00079050, {Text("data/a.bin")}), 3000), Pattern(3000, 1));
}

TEST_F(LoaderTest, AMissingFileEndsItsRequestWithoutData) {
  const uint32_t used = GameBlocksUsed();
  EXPECT_EQ(LoadGame("data/gone.bin"), kStill);
  EXPECT_LE(StepUntilDone(), 6);
  // 0 reports the failure once and frees the entry, and no block stays allocated.
  EXPECT_EQ(LoadGame("data/gone.bin"), 0u);
  EXPECT_EQ(InUse(), 0u);
  EXPECT_EQ(GameBlocksUsed(), used);
}

TEST_F(LoaderTest, ARequestWithoutRoomForItsDataEndsWithoutData) {
  const uint32_t largest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  // Leaves at most 2048 bytes of the largest free block, too little for the 4096 that data/a.bin
  // needs.
  ASSERT_NE(CallCdecl(sub_0007A060, {game::heap::kGameHeap, largest - 2048}), 0u);
  EXPECT_EQ(LoadGame("data/a.bin"), kStill);
  EXPECT_LE(StepUntilDone(), 6);
  EXPECT_EQ(LoadGame("data/a.bin"), 0u);
  EXPECT_EQ(InUse(), 0u);
  // The file is opened once and not tried again after the allocation fails.
  EXPECT_EQ(Opens().size(), 1u);
}

TEST_F(LoaderTest, ASeventeenthRequestWaitsOutsideTheQueue) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(LoadGame("many/" + std::to_string(i)), kStill);
  // The caller gets the same -1 as for a queued file and so simply asks again, though nothing was
  // queued; sub_00078CE0 below answers 0 for the name.
  EXPECT_EQ(LoadGame("many/16"), kStill);
  EXPECT_EQ(LoadGame("many/16"), kStill);
  EXPECT_EQ(InUse(), 16u);
  EXPECT_EQ(CallCdecl(sub_00078CE0, {Text("many/16")}), 0u);
  const std::string log = harness::LogText();
  const std::string line = "the load queue is full";
  ASSERT_NE(log.find(line), std::string::npos);
  // The first and the last match are the same, so two refused calls wrote the line once.
  EXPECT_EQ(log.find(line), log.rfind(line));
  // Collected requests make room again.
  StepUntilDone(200);
  // Collecting one file frees one entry, which many/16 then takes, so the count is back at 16.
  EXPECT_NE(LoadGame("many/0"), kStill);
  EXPECT_EQ(LoadGame("many/16"), kStill);
  EXPECT_EQ(InUse(), 16u);
}

TEST_F(LoaderTest, CacheLoadsEndInTheLoadedFileCache) {
  // Names with these endings are refused with 0 at once instead of being queued.
  WriteString(kRefusedNames[0], ".xmv");
  WriteString(kRefusedNames[1], ".bnk");
  const uint32_t used = GameBlocksUsed();
  EXPECT_EQ(CallCdecl(sub_00079110, {Text("media/intro.xmv"), 1}), 0u);
  EXPECT_EQ(CallCdecl(sub_00079110, {Text("x.bnk"), 1}), 0u);
  EXPECT_EQ(CallCdecl(sub_00079110, {Text("data/a.bin"), 4}), kStill);
  StepUntilDone();
  // The finished cache load answers with the rounded size, not an address. The block used for
  // reading is gone again, as the unchanged block count shows.
  EXPECT_EQ(CallCdecl(sub_00079110, {Text("data/a.bin"), 4}), 4096u);
  EXPECT_EQ(GameBlocksUsed(), used);
  const uint32_t record = CallCdecl(sub_00078360, {Text("data/a.bin")});
  ASSERT_NE(record, 0u);
  EXPECT_EQ(guest::Read32(record + cache::kFlags), 4u);
  EXPECT_EQ(Read(cache::kArea + guest::Read32(record + cache::kOffset), 3000), Pattern(3000, 1));
  // Cached already: its size at once, nothing queued.
  EXPECT_EQ(CallCdecl(sub_00079110, {Text("data/a.bin"), 4}), 4096u);
  EXPECT_EQ(InUse(), 0u);
}

TEST_F(LoaderTest, ASuspendedStepDoesNothing) {
  LoadGame("data/a.bin");
  // The second argument suspends the step: the queued request is not even made the current one.
  for (int i = 0; i < 10; ++i) CallCdecl(sub_00078A20, {kWorker, 1});
  EXPECT_EQ(g_file_operations, 0u);
  EXPECT_EQ(guest::Read32(kCurrent), 0u);
}

TEST_F(LoaderTest, StatusesMapThroughTheImageTables) {
  const struct {
    int32_t status;
    uint32_t result;
    uint8_t flags;
    uint32_t kind;
  } cases[] = {
      {0, 0, 0, 99},
      {2, 0, 0, 99},
      {1, 0, kBusy, 99},
      {-1, 1, kDiscError, 0},
      {3, 1, kDiscError, 1},
      {5, 1, kDiscError, 3},
      {6, 1, kDiscError | kFatalError, 4},
      {12, 0, 0, 99},
      {-2, 0, 0, 99},
  };
  for (const auto& c : cases) {
    // Starts with flags set, 0x40 among them, so each case also shows that old flags are cleared.
    // The 99 below shows whether the error kind was written.
    guest::Write8(kLoaderFlags, kDiscError | kBusy | 0x40);
    guest::Write32(kErrorKind, 99);
    EXPECT_EQ(CallCdecl(sub_00076CC0, {static_cast<uint32_t>(c.status)}), c.result) << c.status;
    EXPECT_EQ(LoaderFlags(), c.flags) << c.status;
    EXPECT_EQ(guest::Read32(kErrorKind), c.kind) << c.status;
  }
}

uint32_t g_foreign_status = 0;
extern "C" void ForeignOutcome(X86Context& ctx, uint8_t*) {
  g_foreign_status = guest::Arg(ctx, 0);
  ctx.eax = 0x55;
  guest::Return(ctx);
}

TEST_F(LoaderTest, AnOutcomeOutsideTheRoutineRunsAsCode) {
  // Entry 1 of the outcome table is the one status 0 leads to, so the call below lands in
  // ForeignOutcome, whose 0x55 comes back as the result.
  guest::Write32(kOutcomes + 4, 0x123450);
  RegisterGuest(0x123450, ForeignOutcome);
  guest::Write8(kLoaderFlags, kDiscError | kBusy);
  // Any value but 0 will do, so that reading 0 afterwards proves the argument was passed.
  g_foreign_status = 99;
  EXPECT_EQ(CallCdecl(sub_00076CC0, {0}), 0x55u);
  EXPECT_EQ(g_foreign_status, 0u) << "with the routine's own argument";
  EXPECT_EQ(LoaderFlags(), 0) << "the flags were cleared before the switch";
}

// The events of one pass over the error screen, from the display flags to the pad update. The two
// messages differ only in the lines drawn; what a retry adds is left to the caller.
std::vector<std::string> ScreenPass(bool long_message) {
  std::vector<std::string> pass = {"display flags", "op156 0 0 0 255 640 480 0",
                                   "op139 16 150",  "op135 -1",
                                   "op145 19",      "op132 24 24"};
  if (long_message) {
    for (const char* line : {"one", "two", "three", "four", "five", "six"})
      pass.push_back(std::string("line ") + line);
  } else {
    pass.push_back("line DISC");
    pass.push_back("line ERROR");
  }
  pass.insert(pass.end(), {"op144 -4", "op144 -49", "whole frame", "C20E0", "pads"});
  return pass;
}

TEST_F(LoaderTest, TheErrorScreenRetriesUntilThePadsClearTheError) {
  // SetUp leaves the text variant at 0, which selects the six-line message.
  guest::Write8(kLoaderFlags, kDiscError);
  int passes = 0;
  g_on_pads = [&] {
    if (++passes == 2) guest::Write8(kLoaderFlags, 0);
  };
  EXPECT_EQ(CallCdecl(sub_00078D70), 1u);
  std::vector<std::string> expected = {"prepare"};
  // Both passes go on to a retry, seen as "sound service". The second pass clears the flags in its
  // pad update, and its retry still runs before the loop ends.
  for (int i = 0; i < 2; ++i) {
    const std::vector<std::string> pass = ScreenPass(true);
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.push_back("sound service");
  }
  // Written once, after the last pass.
  expected.push_back("op145 128");
  EXPECT_EQ(g_events, expected);
  EXPECT_EQ(LoaderFlags() & kRetrying, 0);
}

TEST_F(LoaderTest, AFatalErrorNeverRetries) {
  LoadGame("data/a.bin");
  guest::Write8(kLoaderFlags, kDiscError | kFatalError);
  // Variant 1 selects the short message, DISC and ERROR.
  guest::Write32(kErrorTextVariant, 1);
  int passes = 0;
  g_on_pads = [&] {
    if (++passes == 3) guest::Write8(kLoaderFlags, 0);
  };
  const uint32_t before = g_file_operations;
  EXPECT_EQ(CallCdecl(sub_00078D70), 1u);
  std::vector<std::string> expected = {"prepare"};
  // No "sound service" between these passes: while the fatal flag is set, the screen is only drawn
  // again.
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> pass = ScreenPass(false);
    expected.insert(expected.end(), pass.begin(), pass.end());
  }
  // The pass whose pad update cleared the flags goes on to a retry.
  expected.push_back("sound service");
  expected.push_back("op145 128");
  EXPECT_EQ(g_events, expected);
  EXPECT_EQ(g_file_operations, before);  // only the first loader step ran
}

// The retry's poll of the current request maps to no error, which clears the
// screen after one pass.
TEST_F(LoaderTest, ARetryWhoseStatusIsFineEndsTheScreen) {
  LoadGame("data/a.bin");
  guest::Write8(kLoaderFlags, kDiscError);
  // Drops what was logged so far, so the count below covers the screen alone.
  g_events.clear();
  EXPECT_EQ(CallCdecl(sub_00078D70), 1u);
  EXPECT_EQ(LoaderFlags(), 0);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "whole frame"), 1);
  StepUntilDone();
  // The request outlives the error screen and still delivers its data.
  EXPECT_EQ(Read(LoadGame("data/a.bin"), 3000), Pattern(3000, 1));
}

using LoaderDeathTest = LoaderTest;

// A disc error raised by a file the disc does not have, with no request to
// retry, can never clear: after the game's error screen has been shown a
// while, the game ends naming the file. (The pads' clearing within those
// passes is the test above.)
TEST_F(LoaderDeathTest, AnErrorNoRetryCanClearEndsTheGameNamingTheFile) {
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  // Each EXPECT_EXIT body runs in a child process, so the error raised in the first does not carry
  // over to the second.
  EXPECT_EXIT(
      {
        CallCdecl(sub_00076EE0, {Text("data/none.bin")});
        CallCdecl(sub_00078D70);
      },
      testing::ExitedWithCode(1), "its file \"data/none.bin\" is not on the disc");
  // The fatal outcome of a request's poll never clears either.
  EXPECT_EXIT(
      {
        LoadGame("data/a.bin");
        guest::Write8(kLoaderFlags, kDiscError | kFatalError);
        CallCdecl(sub_00078D70);
      },
      testing::ExitedWithCode(1), "the game cannot go on");
}

TEST_F(LoaderTest, WithoutAnErrorTheStepIsOneLoaderStep) {
  // 0 says that no error screen was shown, where the tests above get 1. With nothing queued, the
  // step opens no file either.
  EXPECT_EQ(CallCdecl(sub_00078D70), 0u);
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
