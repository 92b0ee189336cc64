// EngineConfigure, EngineHeapInit and EngineInit.
#include <gmock/gmock.h>

#include "tests/game-engine/engine_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(00026C70)
STAND_IN_ROUTINE(0001F860)
STAND_IN_ROUTINE(0005A1F0)
STAND_IN_ROUTINE(00019090)
STAND_IN_ROUTINE(00011000)
STAND_IN_ROUTINE(00015840)
STAND_IN_ROUTINE(0001BE60)
STAND_IN_ROUTINE(0001BE90)
STAND_IN_ROUTINE(0001D960)
STAND_IN_ROUTINE(0001FFA0)
STAND_IN_ROUTINE(0001EAD0)
STAND_IN_ROUTINE(000147F0)

namespace {

using namespace game::engine;
using testing::ElementsAre;
using testing_engine_start::Calls;
using testing_engine_start::kBodies;

// The routines EngineInit calls by name; their stand-ins record the calls.
constexpr uint32_t kDeviceSetup = 0x26C70;    // (config record, three words)
constexpr uint32_t kRendererStart = 0x1F860;  // (mask)
constexpr uint32_t kDiagnostic = 0x5A1F0;     // the empty routine

// A pool registration wrapper records its address.
template <uint32_t kAt>
void Wrapper(X86Context& ctx, uint8_t*) {
  // The handler is not told which routine it replaces, so the address comes in as a template
  // argument; 0x19090 is recorded as "19090".
  char name[16];
  std::snprintf(name, sizeof name, "%X", kAt);
  Calls().push_back(name);
  guest::Return(ctx);
}
// The fold installs a separate Wrapper instance for each address.
template <uint32_t... kAt>
void StandInWrappers() {
  (harness::StandIn(kAt, Wrapper<kAt>), ...);
}

class EngineStart : public testing_engine_start::EngineStartTest {
 protected:
  // The second value matters to option 4, which stores a start and an end; the other cases leave
  // it at 0.
  uint32_t Configure(uint32_t option, uint32_t value, uint32_t second = 0) {
    return CallCdecl(sub_00016A80, {option, value, second});
  }
  // Stand-ins for everything EngineInit calls.
  void FakeNeighbours() {
    harness::StandIn(kDeviceSetup, [](X86Context& ctx, uint8_t*) {
      const uint32_t record = guest::Arg(ctx, 0);
      std::string s = "device";
      // The words at 64 and 80 are masked to their low one and three bytes, so the remaining bytes
      // do not affect the recorded text.
      for (uint32_t off : {0u, 56u, 60u, 64u, 68u, 72u, 76u, 80u}) {
        const uint32_t word = guest::Read32(record + off);
        s += " " + std::to_string(off == 64 ? word & 0xFF : off == 80 ? word & 0xFFFFFF : word);
      }
      for (int i = 1; i <= 3; ++i) s += " w" + std::to_string(guest::Arg(ctx, i));
      Calls().push_back(s);
      guest::Return(ctx);
    });
    harness::StandIn(kRendererStart, [](X86Context& ctx, uint8_t*) {
      // Printed as signed, so a mask of all ones reads as -1.
      Calls().push_back("renderer " + std::to_string(static_cast<int32_t>(guest::Arg(ctx, 0))));
      guest::Return(ctx);
    });
    harness::StandIn(kDiagnostic, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("diagnostic");
      guest::Return(ctx);
    });
    StandInWrappers<0x19090, 0x11000, 0x15840, 0x1BE60, 0x1BE90, 0x1D960, 0x1FFA0, 0x1EAD0,
                    0x147F0>();
  }
};

TEST_F(EngineStart, EachCaseStoresItsSetting) {
  struct Case {
    uint32_t option, value, second, address, result;
  };
  // Option 2 is given 0 on purpose: no arena records is a valid choice, unlike a zero for options
  // 0, 1, 5 and 6 below.
  const Case cases[] = {
      {0, 7, 0, kSettingA, 1},
      {1, 8, 0, kSettingB, 1},
      {2, 0, 0, kArenaRecords, 1},
      {3, 0x80000, 0, kArenaLimit, 1},
      {4, 0x1000, 0x2000, kPresetStart, 1},
      {5, 9, 0, kSettingC, 1},
      {6, 0x14CC14, 0, kDeviceConfig, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Configure(c.option, c.value, c.second), c.result) << c.option;
    EXPECT_EQ(guest::Read32(c.address), c.value) << c.option;
  }
  EXPECT_EQ(guest::Read32(kPresetEnd), 0x2000u);
  // Zero is refused where a zero would mean nothing, and leaves the setting.
  for (uint32_t option : {0u, 1u, 5u, 6u}) EXPECT_EQ(Configure(option, 0), 0u) << option;
  EXPECT_EQ(guest::Read32(kSettingA), 7u);
  EXPECT_EQ(guest::Read32(kDeviceConfig), 0x14CC14u);
}

TEST_F(EngineStart, TheArenaLimitTakesLessThanTheWholeBlock) {
  guest::Write32(kArenaLimit, 0x1234);
  // 0x2600000 is the size of the whole block, so the bound itself is already refused. 0xFFFFFFFF
  // is refused as well, which a signed comparison would let through as -1.
  EXPECT_EQ(Configure(3, 0x2600000), 0u);
  EXPECT_EQ(Configure(3, 0xFFFFFFFF), 0u);
  EXPECT_EQ(guest::Read32(kArenaLimit), 0x1234u);
  EXPECT_EQ(Configure(3, 0x80000), 1u);
  EXPECT_EQ(guest::Read32(kArenaLimit), 0x80000u);
}

TEST_F(EngineStart, TheTableDecidesWhichCaseAnOptionReaches) {
  // Option 0 naming the limit's case.
  guest::Write32(kConfigureCases, kBodies[3]);
  EXPECT_EQ(Configure(0, 0x40000), 1u);
  EXPECT_EQ(guest::Read32(kArenaLimit), 0x40000u);
  // An entry that is none of the seven bodies is code reached by dispatch.
  RegisterGuest(0x13B000, [](X86Context& ctx, uint8_t*) {
    Calls().push_back("elsewhere " + std::to_string(guest::Arg(ctx, 1)));
    ctx.eax = 42;
    guest::Return(ctx);
  });
  guest::Write32(kConfigureCases + 4, 0x13B000);
  EXPECT_EQ(Configure(1, 5), 42u);
  EXPECT_THAT(Calls(), ElementsAre("elsewhere 5"));
}

TEST_F(EngineStart, OptionsPastTheTableAreRefused) {
  // The table has seven entries of four bytes, so offset 28 is the first word past it. Were option
  // 7 looked up there, the call would go to 0x13B000.
  guest::Write32(kConfigureCases + 28, 0x13B000);  // never read
  EXPECT_EQ(Configure(7, 1), 0u);
  EXPECT_EQ(Configure(0xFFFFFFFF, 1), 0u);
  // An unknown option before EngineInit is refused without being marked as a late setting.
  EXPECT_EQ(guest::Read32(kLateSetting), 0u);
}

TEST_F(EngineStart, TheMainArenaStartsAtTheCursorsBoundaryAndTheCursorMovesPastIt) {
  guest::Write32(kTakenAdjustA, 0x10);
  guest::Write32(kTakenAdjustB, 0x20);
  ASSERT_EQ(Configure(3, 0x80000), 1u);
  CallCdecl(sub_000168B0);
  // The table of four 12-byte records is placed at the cursor, and the arena starts at the next
  // multiple of 32. With the cursor at base + 5 the table ends at base + 53 and the arena starts
  // at base + 64.
  const uint32_t table_end = cursor_ + 4 * 12;
  const uint32_t start = (table_end + 31) & ~31u;
  EXPECT_EQ(guest::Read32(game::engine_heap::kTable), cursor_);
  EXPECT_EQ(guest::Read32(kMainArenaStart), start);
  EXPECT_EQ(guest::Read32(kMainArenaEnd), start + 0x80000);
  EXPECT_EQ(guest::Read32(kMainArenaSize), 0x80000u);
  EXPECT_EQ(guest::Read32(game::memory_block::kCursor), start + 0x80000);
  EXPECT_EQ(guest::Read32(kRecord), 0x2600000u);
  // The fixture puts the cursor 0x1200000 bytes into the block; the two adjustments, 0x10 and
  // 0x20, are taken off that.
  EXPECT_EQ(guest::Read32(kTakenBefore), 0x1200000u - 0x30);
  const uint32_t arena = guest::Read32(kMainArenaIndex);
  EXPECT_EQ(arena, 0u);
  EXPECT_EQ(guest::Read32(game::engine_heap::kCurrent), arena);
  EXPECT_EQ(game::engine_heap::Arena::Index(arena).free_head(), start);
  // Pools grow through MemAlloc, with the arena's size as their budget.
  EXPECT_EQ(guest::Read32(game::pools::kRegion), 0u);
  // The word 12 bytes into the region holds the pools' budget.
  EXPECT_EQ(guest::Read32(game::pools::kRegion + 12), 0x80000u);
  EXPECT_NE(CallCdecl(sub_0001A7F0, {100}), 0u);
}

TEST_F(EngineStart, WithoutALimitTheArenaTakesTheRestOfTheBlock) {
  guest::Write32(kArenaLimit, 0);
  guest::Write32(kArenaRecords, 0);
  guest::Write32(game::engine_heap::kCount, 0);
  CallCdecl(sub_000168B0);
  // With no records there is no table to step over, so the cursor itself is rounded up; the end is
  // rounded down to stay inside the block.
  EXPECT_EQ(guest::Read32(kMainArenaStart), (cursor_ + 31) & ~31u);
  EXPECT_EQ(guest::Read32(kMainArenaEnd), guest::Read32(game::memory_block::kEnd) & ~31u);
}

TEST_F(EngineStart, APresetArenaIsConsumedAndTheCursorStays) {
  // Taking off the cursor's five odd bytes gives a start that is already aligned, so the arena
  // must use exactly these bounds.
  const uint32_t start = cursor_ + 0x1000 - 5, end = start + 0x10000;
  ASSERT_EQ(Configure(4, start, end), 1u);
  CallCdecl(sub_000168B0);
  EXPECT_EQ(guest::Read32(kMainArenaStart), start);
  EXPECT_EQ(guest::Read32(kMainArenaEnd), end);
  // The preset is cleared once used, so it serves a single set-up.
  EXPECT_EQ(guest::Read32(kPresetStart), 0u);
  EXPECT_EQ(guest::Read32(kPresetEnd), 0u);
  EXPECT_EQ(guest::Read32(game::memory_block::kCursor),
            guest::Read32(game::engine_heap::kAreaStart));
  uint32_t out[2];
  const uint32_t outs = Scratch();
  CallCdecl(sub_00016A10, {outs, outs + 4});
  guest::ReadBytes(outs, out, 8);
  EXPECT_EQ(out[0], start);
  EXPECT_EQ(out[1], end);
  CallCdecl(sub_00016A10, {0, 0});  // both optional
}

TEST_F(EngineStart, EngineInitHandsOnTheDeviceBlockAndRegistersThePoolsInOrder) {
  FakeNeighbours();
  WriteTable(kDeviceWords, {11, 12, 13});
  guest::Write32(game::id_hash::kDefaultTable + 8, 0x1234);
  CallCdecl(sub_00016B80);
  // The device block holds the bytes 1 to 60, so its first word is 0x04030201 = 67305985 and the
  // one at 56 is 0x3C3B3A39 = 1010514489. The words from 60 on lie past the block, and w11 to w13
  // are the three device words.
  EXPECT_THAT(Calls(), ElementsAre("device 67305985 1010514489 1 1 0 0 16777215 65793 w11 w12 w13",
                                   "renderer -1", "diagnostic", "19090", "11000", "15840", "1BE60",
                                   "1BE90", "1D960", "1FFA0", "1EAD0", "147F0"));
  EXPECT_EQ(guest::Read32(game::id_hash::kDefaultTable + 8), 0u);
  // The id table's own pool is registered between the value tracks' and the
  // next renderer pool.
  EXPECT_EQ(guest::Read32(game::pools::kPoolList), game::id_hash::kNodePool);
  EXPECT_EQ(game::pools::Pool{game::id_hash::kNodePool}.stride(), 12u);
  EXPECT_EQ(guest::Read32(kInitialised), 1u);

  // Every setting after EngineInit is refused and remembered.
  for (uint32_t option : {0u, 3u, 9u}) {
    // Cleared in each round so that every refusal has to set it again. Option 9 lies past the
    // table and still sets it, so the check for a finished start-up comes before the range check.
    guest::Write32(kLateSetting, 0);
    EXPECT_EQ(Configure(option, 0x80000), 0u) << option;
    EXPECT_EQ(guest::Read32(kLateSetting), 1u) << option;
  }
}

TEST_F(EngineStart, AccessorsOfTheEngineRecord) {
  guest::Write32(kClearMode, 2);
  guest::Write32(kMainArenaIndex, 3);
  EXPECT_EQ(CallCdecl(sub_00016A50), 2u);
  EXPECT_EQ(CallCdecl(sub_00016A00), 3u);
  EXPECT_EQ(CallCdecl(sub_00016A40), kRecord);
  guest::Write32(kFlags, 1);
  CallCdecl(sub_00016A60, {6});
  // The new bits are merged into the old: 1 and 6 give 7, where overwriting would leave 6.
  EXPECT_EQ(guest::Read32(kFlags), 7u);
}

}  // namespace
