// The memory diagnostics: the bar record and the status and pool reports,
// with the checks and queries they make recorded (strong definitions in
// this binary that forward where the answer matters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/engine_start.h"
#include "game/heap/engine_heap.h"
#include "game/pools/fixed_pool.h"
#include "game/system/frame.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

// These thirteen routines are the same addresses, in the same order, as kGetters below, where
// SetUp gives each one the Getter body. A routine added to one list has to be added to the other.
STAND_IN_ROUTINE(00011020)
STAND_IN_ROUTINE(00015830)
STAND_IN_ROUTINE(00016720)
STAND_IN_ROUTINE(000190B0)
STAND_IN_ROUTINE(000190C0)
STAND_IN_ROUTINE(0001BE50)
STAND_IN_ROUTINE(0001BE80)
STAND_IN_ROUTINE(0001D980)
STAND_IN_ROUTINE(0001D990)
STAND_IN_ROUTINE(0001EAC0)
STAND_IN_ROUTINE(0001FFD0)
STAND_IN_ROUTINE(0001FFF0)
STAND_IN_ROUTINE(0001FFE0)

namespace {
// Both globals outlive a single test, so SetUp resets them; a g_arena_check left at 0 would
// otherwise change the next test's report.
std::vector<std::string> g_calls;
uint32_t g_arena_check = 1;
}  // namespace

// RESULT is pasted into the body and so evaluated at each call. That is how a test can change
// g_arena_check between two calls and get a different answer.
#define RECORDED(ADDR, TEXT, RESULT)                      \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    g_calls.push_back(TEXT);                              \
    ctx.eax = RESULT;                                     \
    guest::Return(ctx);                                   \
  }
// Logs the call, then runs the routine's own body through its __imp__ name. There is no
// guest::Return here because the forwarded body does its own return.
#define FORWARDED(ADDR, TEXT)                                  \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t* base) { \
    g_calls.push_back(TEXT);                                   \
    __imp__sub_##ADDR(ctx, base);                              \
  }
RECORDED(00012ED0, "class walk", 0)
RECORDED(0001C2E0, "pool capacity", 0)
RECORDED(0001C310, "region remaining", 0)
RECORDED(0001C330, "pool used", 0)
RECORDED(0001C360, "pool free", 0)
RECORDED(00033D40, "arena check", g_arena_check)
RECORDED(00076F60, "block count", 0)
RECORDED(0007A170, "heap check", 0)
RECORDED(00078790, "cache walk", 0)
RECORDED(0007A200, "count used", 0)
RECORDED(0007A1D0, "count free", 0)
RECORDED(0007C080, "task count", 7)
FORWARDED(0001C2B0, "region")
FORWARDED(00016A40, "memory record")

namespace {

using namespace game::system;

constexpr uint32_t kGetters[] = {0x11020, 0x15830, 0x16720, 0x190B0, 0x190C0, 0x1BE50, 0x1BE80,
                                 0x1D980, 0x1D990, 0x1EAC0, 0x1FFD0, 0x1FFF0, 0x1FFE0};

// Leaves eax as it finds it, so the numbers a report gets from the getters mean nothing here; only
// the fact of the call counts.
void Getter(X86Context& ctx, uint8_t*) {
  g_calls.push_back("getter");
  guest::Return(ctx);
}
void Empty(X86Context& ctx, uint8_t*) {
  guest::Return(ctx);
}

class StatusTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    for (uint32_t getter : kGetters) harness::StandIn(getter, Getter);
    RegisterGuest(0x5A1F0, Empty);
    // Cleared after mapping and registration, so that the log starts with the call the test itself
    // makes.
    g_calls.clear();
    g_arena_check = 1;
  }
  void Level(int16_t level) { guest::Write16(kDebugLevel, static_cast<uint16_t>(level)); }
};

TEST_F(StatusTest, AtLevelZeroTheReportOnlyChecksTheHeaps) {
  Level(0);
  // The 7 is what the recorded task count puts in eax, so this also shows the report handing that
  // count back as its own result.
  EXPECT_EQ(CallCdecl(sub_000798B0, {0}), 7u);
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"arena check", "count used", "count free", "task count"}));
  // A failed arena check leaves the GameHeap uncounted.
  g_calls.clear();
  g_arena_check = 0;
  CallCdecl(sub_000798B0, {0});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"arena check", "task count"}));
}

TEST_F(StatusTest, ForcedOrAtHigherLevelsTheReportRunsItsSteps) {
  const std::vector<std::string> full = {"class walk",       "region",    "pool capacity",
                                         "region remaining", "pool used", "pool free"};
  // The getters come between the pool steps and the heap steps, 13 * 3 = 39 calls. Memory record
  // and block count are absent, because force 3 does not bring in the steps that depend on the
  // level.
  std::vector<std::string> forced3 = full;
  forced3.insert(forced3.end(), 39, "getter");
  for (const char* c :
       {"heap check", "cache walk", "arena check", "count used", "count free", "task count"})
    forced3.push_back(c);
  Level(0);
  CallCdecl(sub_000798B0, {3});
  EXPECT_EQ(g_calls, forced3);

  // For the heap check a nonzero force takes the place of the level: {2, 5} skips it and {3, 1}
  // runs it. The level steps follow the level, from 2 up, whatever the force, so {3, 1} has none.
  const struct {
    int32_t force;
    int16_t level;
    bool level_steps, heap_check;
  } cases[] = {{1, 0, false, false}, {0, 1, false, false}, {0, 2, true, false},
               {0, 3, true, true},   {2, 5, true, false},  {3, 1, false, true}};
  for (const auto& c : cases) {
    g_calls.clear();
    Level(c.level);
    CallCdecl(sub_000798B0, {static_cast<uint32_t>(c.force)});
    SCOPED_TRACE(::testing::Message() << c.force << " " << c.level);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "class walk"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "memory record"), c.level_steps ? 1 : 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "block count"), c.level_steps ? 1 : 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "arena check"), c.level_steps ? 2 : 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "heap check"), c.heap_check ? 1 : 0);
  }
}

TEST_F(StatusTest, TheBarsShowFromLevelTwo) {
  guest::Write32(game::engine::kRecord, 0x2600000);  // the 38 MiB block
  guest::Write32(game::engine::kTakenBefore, 0x180000);
  guest::Write32(game::engine::kTakenAdjustA, 0);
  guest::Write32(game::engine::kTakenAdjustB, 0);
  guest::Write32(game::engine::kMainArenaSize, 0x1000000);
  CallCdecl(sub_0001C290, {0x400000, 0});  // the pool region
  // With this scale one unit is 64 KiB: 2 MiB becomes 32, and the 16 MiB arena less the 4 MiB pool
  // region becomes 256 - 64 = 192. 192 / 38 is about 5.05, above the limit of 4.
  WriteFloats(0x144FCC, {1.0f / 65536});   // scale
  WriteFloats(0x13FD18, {4.0f});           // limit
  WriteTable(0x9550CC, {0xFF0000FF, 0, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
  // A marker value: if it is still there after the call at level 1, that call left the record's
  // first word alone.
  guest::Write32(kBarRecord, 0xABCD);

  Level(1);
  EXPECT_EQ(CallCdecl(sub_000795E0), 0u);
  EXPECT_EQ(guest::Read32(kBarRecord), 0xABCDu);
  Level(2);
  EXPECT_EQ(CallCdecl(sub_000795E0), kBarRecord);
  EXPECT_EQ(guest::Read32(kBarRecord), kBarList);
  EXPECT_EQ(guest::Read32(kBarRecord + 4), 1u);
  EXPECT_EQ(guest::Read32(kBarRecord + 8), 38u);
  EXPECT_EQ(guest::Read32(kBarRecord + 12), 0xFF0000FFu);
  EXPECT_EQ(guest::Read32(kBarRecord + 16), 0xFFFFFFFFu);
  EXPECT_EQ(guest::ReadF32(kBarList), 0.0f);
  EXPECT_EQ(guest::Read32(kBarList + 4), 2u);
  // 2 MiB before the engine: 32 / 38; the arena less the pool region,
  // 192 / 38, is held at the limit.
  EXPECT_FLOAT_EQ(guest::ReadF32(kBarList + 8), 32.0f / 38);
  EXPECT_EQ(guest::ReadF32(kBarList + 32), 4.0f);
  EXPECT_EQ(guest::ReadF32(kBarList + 16), 0.0f);
  EXPECT_EQ(guest::ReadF32(kBarList + 24), 0.0f);
  EXPECT_EQ(guest::Read32(kBarList + 20), 0xFF00FF00u);
  EXPECT_EQ(guest::ReadF32(kBarList + 40), -1.0f);
  // A block of no size shows nothing.
  guest::Write32(game::engine::kRecord, 0);
  EXPECT_EQ(CallCdecl(sub_000795E0), 0u);
}

TEST_F(StatusTest, ThePoolReportAsksEveryGetterThreeTimes) {
  CallCdecl(sub_00016D00);
  // The getters log one shared word, so this compares the total, 13 * 3, and not which getter was
  // asked when.
  EXPECT_EQ(g_calls, std::vector<std::string>(39, "getter"));
}

}  // namespace
