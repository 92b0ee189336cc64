// The one helper every switch on a table of the game image goes through.
#include <gmock/gmock.h>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/image_table.h"
#include "tests/harness/guest_test.h"

namespace {

using guest::JumpTable;
using testing::HasSubstr;

// Checks how JumpTable turns a code address stored in a guest table into a case number. One table
// looks the address up in a fixed list of bodies, the other ranks the addresses that fall inside a
// routine. Tests write the table into the mapped image first, because entries are read from guest
// memory.
constexpr uint32_t kTable = 0x140000;
constexpr uint32_t kBodies[] = {0x20010, 0x20020, 0x20030};
constexpr JumpTable kKnown{"known cases", kTable, kBodies};
constexpr JumpTable kRanked = JumpTable::Ranked("ranked cases", kTable, 5, 0x20000, 0x20100);

class ImageTable : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
  }
};

TEST_F(ImageTable, EntriesNameTheKnownBodiesWhateverTheirOrder) {
  WriteTable(kTable, {0x20030, 0x20010, 0x20010, 0x99999, 0x20020});
  // The case is the body's position in kBodies, not in the table: 0x20030 is third there, so it
  // gives 2.
  EXPECT_EQ(kKnown.Case(0), 2);
  EXPECT_EQ(kKnown.Case(1), 0);
  EXPECT_EQ(kKnown.Case(2), 0);
  EXPECT_EQ(kKnown.Case(3), JumpTable::kUnknown);
  EXPECT_EQ(kKnown.Case(4), 1);
  EXPECT_EQ(kKnown.Cases(), 3);
  EXPECT_EQ(kKnown.Entry(3), 0x99999u);
}

TEST_F(ImageTable, ARankedTableCountsDistinctBodiesInsideTheRoutine) {
  // Two entries share a body; one lies outside the routine.
  WriteTable(kTable, {0x200C0, 0x20040, 0x300000, 0x20040, 0x20080});
  // The distinct bodies inside the range, in ascending order, are 0x20040, 0x20080 and 0x200C0,
  // giving cases 0, 1 and 2. The repeated 0x20040 counts once and 0x300000 not at all, so Cases()
  // is 3.
  EXPECT_EQ(kRanked.Case(0), 2);
  EXPECT_EQ(kRanked.Case(1), 0);
  EXPECT_EQ(kRanked.Case(2), JumpTable::kUnknown);
  EXPECT_EQ(kRanked.Case(3), 0);
  EXPECT_EQ(kRanked.Case(4), 1);
  EXPECT_EQ(kRanked.Cases(), 3);
}

TEST_F(ImageTable, AnUnknownEntryRunsAsCodeOnTheRoutinesStack) {
  static uint32_t s_seen = 0;
  RegisterGuest(0x13B100, [](X86Context& ctx, uint8_t*) {
    s_seen = guest::Arg(ctx, 0);
    ctx.eax = 5;
    guest::Return(ctx);
  });
  RegisterGuest(0x13B200, [](X86Context& ctx, uint8_t*) {  // a routine that jumps through entry 1
    // Jump adds no frame of its own, so the target finds the outer caller's argument 0x77 as its
    // first. Call, used further down, passes its own argument list.
    kKnown.Jump(ctx, 1);
  });
  WriteTable(kTable, {0x20010, 0x13B100});
  EXPECT_EQ(CallCdecl(dispatch::Find(0x13B200), {0x77}), 5u);
  EXPECT_EQ(s_seen, 0x77u);
  EXPECT_EQ(kKnown.Call(ctx(), 1, {0x78}), 5u);
  EXPECT_EQ(s_seen, 0x78u);
}

using ImageTableDeathTest = ImageTable;

TEST_F(ImageTableDeathTest, TrapNamesTheTableAndTheEntry) {
  WriteTable(kTable, {0x20010, 0x99999});
  EXPECT_DEATH(kKnown.Trap(ctx(), 1), "");
  EXPECT_THAT(harness::LogText(),
              HasSubstr("known cases (table 00140000): entry 1 names no case (00099999)"));
}

}  // namespace
