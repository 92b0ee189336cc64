// The option screens' state handlers and their item procedures.
#include <algorithm>

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "runtime/kernel/memory.h"
#include "tests/game-pause/pause_fixture.h"

GUEST_DECLARE(000513D0);
GUEST_DECLARE(00051930);
GUEST_DECLARE(00050090);
GUEST_DECLARE(000507E0);
GUEST_DECLARE(00050F40);
GUEST_DECLARE(00050F10);

// The option records applied to the set-up block, recorded.
extern "C" void sub_0003FB60(X86Context& ctx, uint8_t*) {
  pause_test::g_trace.push_back("apply B");
  guest::Return(ctx);
}
extern "C" void sub_0003FC10(X86Context& ctx, uint8_t*) {
  pause_test::g_trace.push_back("apply A");
  guest::Return(ctx);
}

namespace {

using namespace pause_test;

constexpr uint32_t kA = match_setup::kOptionsA, kB = match_setup::kOptionsB;

// Calls the screen handlers and item procedures directly on a 120-byte record, with no pause menu
// and no Frame. A handler acts on message 0. For a procedure, message i edits item i and message
// 256 + i prints line i.
class OptionScreens : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    record_ = Scratch() + 0x800;
  }
  // The first screen's handler from its start to its running state.
  void Start(X86Function handler, uint32_t variant) {
    // The state word at offset 28 has to be 0 for the first call to run the start block. The
    // variant is written after the fill, which would otherwise erase it.
    guest::Fill(record_, 0, 120);
    guest::Write32(record_ + 32, variant);
    CallCdecl(handler, {record_, 0});
  }
  void Step(X86Function handler, uint32_t pressed = 0) {
    // Frame does this for the pause tests; here it has to be done by hand, or lines of earlier
    // steps would still be listed.
    ClearOutput();
    guest::Write32(pads::combined::kPressed, pressed);
    CallCdecl(handler, {record_, 0});
  }
  uint32_t Procedure(X86Function fn, uint32_t message) { return CallCdecl(fn, {record_, message}); }
  uint32_t record_ = 0;
};

TEST_F(OptionScreens, AConfirmWithoutChangesStillWritesBackAndApplies) {
  guest::Write16(kA + 50, 4);
  guest::Write16(kB + 72, 1);
  guest::Write16(kA + 54 + 2, 9);
  guest::Write32(0x9C1920, 0xFFFFFFFE);
  Start(sub_000513D0, 0);
  EXPECT_EQ(guest::Read8(record_ + 6), 12);
  EXPECT_EQ(guest::Read16(0x9BFAF8), 1);
  // The live words now differ from what the record copied at its start, so the old values found
  // after the confirm must come from that copy.
  guest::Write16(kA + 50, 77);
  guest::Write16(kB + 72, 0);
  guest::Write16(kA + 54 + 2, 0);
  guest::Write32(0x9C1920, 0);
  Step(sub_000513D0, 0x10);
  // 240 is the finishing state. The write-back itself happens on the next call.
  EXPECT_EQ(guest::Read32(record_ + 28), 240u);
  g_trace.clear();
  Step(sub_000513D0);
  EXPECT_EQ(Half(kA + 50), 4);
  EXPECT_EQ(Half(kB + 72), 1);
  EXPECT_EQ(Half(kA + 56), 9);
  EXPECT_EQ(guest::Read32(0x9C1920), 0xFFFFFFFEu);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"apply B", "apply A"}));
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(0x9BFB8C)), -1);
  EXPECT_EQ(guest::Read32(kPageWord), 0u);
}

TEST_F(OptionScreens, WriteBackKeepsOnlyTheTwoBitFields) {
  guest::Write16(kA + 12 + 4, 0xFFFF);
  Start(sub_000513D0, 0);
  // Out of 0xFFFF the record takes two fields of 7. Put back together they give (7 << 4) | 7 =
  // 0x77, and the remaining bits are dropped.
  EXPECT_EQ(Half(record_ + 48 + 24), 7);
  EXPECT_EQ(Half(record_ + 50 + 24), 7);
  Step(sub_000513D0, 0x10);
  Step(sub_000513D0);
  EXPECT_EQ(guest::Read16(kA + 12 + 4), 0x77);
}

TEST_F(OptionScreens, ANonzeroMessageDoesNothing) {
  guest::Fill(record_, 0, 120);
  CallCdecl(sub_000513D0, {record_, 1});
  CallCdecl(sub_00051930, {record_, 8});
  // The start block would have set both of these, so messages 1 and 8 did not reach it.
  EXPECT_EQ(guest::Read32(record_ + 28), 0u);
  EXPECT_EQ(guest::Read8(record_ + 6), 0);
}

TEST_F(OptionScreens, TheDebugLevelItemActsAtOnce) {
  guest::Write16(kA, 1);
  Start(sub_000513D0, 1);
  EXPECT_EQ(guest::Read8(record_ + 6), 16);
  // The procedure takes its input from the pad record, so both words need the 0x8 bit before the
  // call.
  guest::Write32(kPadRecord + 32, 0x8);
  guest::Write32(kPadRecord + 36, 0x8);
  Procedure(sub_000507E0, 16);
  // The level moves from 1 to 2 inside the procedure call itself; no confirm or write-back is
  // involved.
  EXPECT_EQ(Half(kA), 2);
  EXPECT_EQ(Half(record_ + 118), 2);
}

TEST_F(OptionScreens, UnhandledMessagesAnswerOne) {
  guest::Fill(record_, 0, 120);
  // The values sit at the edges of the handled ranges: 0 is below the first item, 25, 17 and 6
  // follow the last of 24, 16 and 5 items, and 512 follows the last line message, 511. 0x10000 has
  // a low half of 0.
  for (uint32_t m : {0u, 25u, 255u, 512u, 0x10000u}) EXPECT_EQ(Procedure(sub_00050090, m), 1u) << m;
  for (uint32_t m : {0u, 17u, 512u}) EXPECT_EQ(Procedure(sub_000507E0, m), 1u) << m;
  for (uint32_t m : {0u, 6u, 512u}) EXPECT_EQ(Procedure(sub_00050F40, m), 1u) << m;
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Procedure(sub_00050090, 0x10000 + 256), 0u);  // only the low half is the message
}

// The screen's record lives on the stack of its loop and may end where the
// stack does: the end of the page must not read past it.
TEST_F(OptionScreens, TheEndOfThePerPortPageReadsNothingPastTheRecord) {
  const uint32_t end = Scratch() + 0x100000;
  // The record is placed to end where the scratch area does. The memory beyond must be
  // uncommitted, or a read past the record would succeed unnoticed.
  ASSERT_FALSE(mem::IsCommitted(end + 0x200));
  record_ = end - 120;
  guest::Fill(record_, 0, 120);
  // Message 511 takes its slot number from the byte at 0x505D7 + 511; the 6 stored there selects
  // 0x500A6.
  WriteTable(0x50670, {0x500A0, 0x500A1, 0x500A2, 0x500A3, 0x500A4, 0x500A5, 0x500A6, 0x500A7});
  guest::Write8(0x505D7 + 511, 6);  // the block that answers 0 without printing
  EXPECT_EQ(Procedure(sub_00050090, 511), 0u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(OptionScreens, TheVibrationItemStartsAndStops) {
  Start(sub_000513D0, 1);
  guest::Write32(kPadRecord + 32, 0x8);
  guest::Write32(kPadRecord + 36, 0x8);
  g_trace.clear();
  Procedure(sub_000507E0, 14);
  // No Frame has cleared the pad words, so the second call sees the same input and stops what the
  // first one started.
  Procedure(sub_000507E0, 14);
  EXPECT_EQ(Matching("vibration"), (std::vector<std::string>{"vibration 0 3", "vibration 0 0"}));
}

TEST_F(OptionScreens, EntryPointsOfTheGeneralOptions) {
  WriteString(0x142F44, "SCENE");
  WriteString(0x142EE0, "EIGHTH");
  WriteString(0x142EBC, "EIGHT %d");
  Start(sub_000513D0, 1);
  // Value 7 selects slot 7 of the string table, which is 4 * 7 = 28 bytes in.
  guest::Write16(record_ + 98, 7);
  guest::Write32(0x50EE8 + 28, 0x50C06);  // the eighth string of item 6
  EXPECT_EQ(Procedure(sub_000507E0, 262), 0u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SCENE", "EIGHTH"}));
  ClearOutput();
  guest::Write16(record_ + 102, 42);
  // Message 264 is entry 264 - 257 = 7 of the fixture's byte table. That entry holds 7, so slot 7
  // is the one to replace.
  guest::Write32(0x50D74 + 4 * 7, 0x50C40);  // the line of item 8
  EXPECT_EQ(Procedure(sub_000507E0, 264), 0u);
  EXPECT_EQ(Lines(), std::vector<std::string>{"EIGHT 42"});
}

TEST_F(OptionScreens, ValueKindScreen) {
  EXPECT_EQ(CallCdecl(sub_00050F10), 1u);
  EXPECT_EQ(Half(kA + 86), 1);
  EXPECT_EQ(Half(kA + 94), 1);
  Start(sub_00051930, 1);
  EXPECT_EQ(guest::Read8(record_ + 6), 5);
  // Offset 40 pairs with kA + 86 and offset 42 with kA + 88, which the write-back check at the end
  // relies on.
  EXPECT_EQ(Half(record_ + 40), 1);
  guest::Write32(kPadRecord + 32, 0x8);
  guest::Write32(kPadRecord + 36, 0x8);
  Procedure(sub_00050F40, 2);
  EXPECT_EQ(Half(record_ + 42), 2);
  EXPECT_EQ(Half(record_ + 48), 2);
  // Names below 18 print as names, the rest as numbers.
  WriteString(0x14302C, "NAME:");
  WriteString(0x143064, "%s");
  WriteString(0x143068, "%d");
  WriteString(0x150000, "HERO");
  // Slot 17 needs its own text, since the fixture points the whole table at one string and could
  // not show which slot was read.
  guest::Write32(0x14D420 + 4 * 17, 0x150000);
  for (const auto& [value, text] : {std::pair{17, "HERO"}, std::pair{18, "18"}}) {
    guest::Write16(record_ + 48, static_cast<uint16_t>(value));
    ClearOutput();
    Procedure(sub_00050F40, 261);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"NAME:", text}));
  }
  // The preview goes through the name builder.
  WriteString(0x143014, "[%s]");
  ClearOutput();
  Procedure(sub_00050F40, 262);
  EXPECT_EQ(Lines(), std::vector<std::string>{"[preview]"});
  // The trace still reaches back to the set-up, so the builder has run once in the whole test so
  // far.
  EXPECT_EQ(Matching("name").size(), 1u);
  // Finishing writes the five words back and applies nothing.
  g_trace.clear();
  Step(sub_00051930, 0x10);
  Step(sub_00051930);
  EXPECT_EQ(Half(kA + 88), 2);
  EXPECT_TRUE(Matching("apply").empty());
}

}  // namespace
