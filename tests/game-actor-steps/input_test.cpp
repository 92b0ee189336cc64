// Button input frame by frame: the pad word read, analysed and recorded in
// the ring as the aim chain does it, with the view heading and the slot-data
// recorder standing in as neighbours that pass the word through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actors/actor_steps.h"
#include "game/actors/command_matcher.h"
#include "game/match_setup/setup_block.h"
#include "game/slot_data/slot_data.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

namespace {

std::vector<std::string> g_lines;

}  // namespace

// The view heading: straight ahead.
extern "C" void sub_0003E230(X86Context& ctx, uint8_t*) {
  ctx.eax = 0;
  guest::Return(ctx);
}

// The text list keeps each printed format (the ring page prints its texts as
// their own formats).
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  g_lines.push_back(reinterpret_cast<const char*>(guest::Host(guest::Arg(ctx, 0))));
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kConfigs = 0x9C28B4;

class InputTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    harness::StandIn(0x5C110, [](X86Context& ctx, uint8_t*) {  // slot data: the word as given
      ctx.eax = guest::Arg(ctx, 1);
      guest::Return(ctx);
    });
    harness::StandIn(0x3F340, steps_test::Recorder<0x3F340, 1>);
    harness::StandIn(0x3F310, steps_test::Recorder<0x3F310, 1>);
    // Default assignment: each button its own mask bit.
    const uint16_t defaults[8] = {0x10, 0x20, 0x40, 0x80, 0x400, 0x800, 0x1000, 0};
    guest::WriteBytes(0x14D4D4, defaults, sizeof defaults);
    CallCdecl(sub_00052F40, {0});
    actor_ = Scratch();
    guest::Fill(actor_, 0, 0x1000);
    guest::Write32(actor_ + 4, 1);
    guest::Write32(actor_ + 400, 0x8000);  // facing the unmirrored way
    guest::Write32(actor_ + 1276, 0x1234);
    CallCdecl(sub_00053120, {actor_, 0});
  }

  // One frame of the aim chain's input steps.
  void Frame(uint32_t raw) {
    CallCdecl(sub_000534C0, {actor_, raw});
    CallCdecl(sub_00053270, {actor_, 0});
    CallCdecl(sub_000533A0, {actor_, 0});
  }
  uint16_t W(uint32_t offset) { return guest::Read16(actor_ + offset); }

  uint32_t actor_ = 0;
};

TEST_F(InputTest, ButtonMappingOfBothModes) {
  const uint32_t config = kConfigs + 16;
  guest::Write16(config + 12, 0x800);
  struct Case {
    uint16_t mode;
    uint32_t raw;
    uint16_t mask;
  } cases[] = {
      {1, 0x80000, 1},    {1, 0x40000, 2},    {1, 0x10000, 4},    {1, 0x20000, 8},
      {1, 0x8, 0},        {1, 0x2000, 0},     {0, 0x8, 1},        {0, 0x80000, 1},
      {0, 0x4, 2},        {0, 0x1, 4},        {0, 0x2, 8},        {0, 0x2000, 0x800},
      {0, 0x200, 0x10},   {0, 0x100, 0x20},   {0, 0x400, 0x40},   {0, 0x800, 0x80},
      {1, 0x4000, 0x400}, {1, 0x8000, 0x800}, {0, 0x80200, 0x11},
  };
  for (const Case& c : cases) {
    guest::Write16(match_setup::kOptionsALevel, c.mode);
    EXPECT_EQ(CallCdecl(sub_00052FC0, {config, c.raw}) & 0xFFFF, c.mask)
        << "mode " << c.mode << " raw " << std::hex << c.raw;
  }
}

TEST_F(InputTest, AMirroredFacingSwapsLeftAndRight) {
  guest::Write16(match_setup::kOptionsALevel, 1);
  Frame(0x80000);
  EXPECT_EQ(W(878), 0x1);
  guest::Write32(actor_ + 400, 0);  // now facing the mirrored way
  Frame(0x80000);
  EXPECT_EQ(W(878), 0x2 | 0x100);
  guest::Write32(actor_ + 308, 0x2000);  // the inverted sense
  Frame(0x80000);
  EXPECT_EQ(W(878), 0x1);
}

TEST_F(InputTest, InputOffLeavesEveryWordZero) {
  guest::Write16(match_setup::kOptionsALevel, 1);
  Frame(0x80000 | 0x200);
  guest::Write32(actor_ + 0, 0x10);
  guest::Write32(actor_ + 400, 0);  // mirrored, which would mark 0x100
  CallCdecl(sub_000534C0, {actor_, 0x80000 | 0x200});
  EXPECT_EQ(W(878), 0);
  CallCdecl(sub_00053270, {actor_, 0});
  for (uint32_t offset = 876; offset <= 890; offset += 2) EXPECT_EQ(W(offset), 0) << offset;
}

TEST_F(InputTest, ADoublePressNeedsTheSecondWithinElevenFrames) {
  for (uint32_t gap : {11u, 12u}) {
    CallCdecl(sub_00053120, {actor_, 0});
    Frame(0x200);
    EXPECT_EQ(W(888), 0) << "the first press after a reset";
    EXPECT_EQ(W(886), 0x10);
    for (uint32_t i = 0; i < gap; ++i) Frame(0);
    Frame(0x200);
    EXPECT_EQ(W(888), gap == 11 ? 0x10 : 0) << gap;
  }
}

TEST_F(InputTest, ALongHoldNeedsThreeFramesAfterThePress) {
  Frame(0x200);
  Frame(0x200);
  Frame(0x200);
  EXPECT_EQ(W(890), 0);
  Frame(0x200);
  EXPECT_EQ(W(890), 0x10);
  Frame(0);
  EXPECT_EQ(W(890), 0);
  EXPECT_EQ(W(884), 0x10);  // released
}

TEST_F(InputTest, TheRingKeepsFifteenEntries) {
  for (uint32_t i = 1; i <= 15; ++i) {
    Frame(0x200);
    Frame(0);
  }
  EXPECT_EQ(W(868), 0);
  EXPECT_EQ(W(870), 15);
  Frame(0x200);
  EXPECT_EQ(W(870), 0);
  EXPECT_EQ(W(868), 1);  // the sixteenth record pushes out the oldest

  // A new direction is recorded even without a press; holding it is not.
  Frame(0x80000 | 0x10000);  // 1 | 4, pressed
  Frame(0x80000);            // back to 1 alone: nothing pressed
  Frame(0x80000);
  EXPECT_EQ(W(870), 2);
  EXPECT_EQ(W(868), 3);
  EXPECT_EQ(W(836 + 2), 0x5);
  EXPECT_EQ(W(836 + 4), 0x1);
}

TEST_F(InputTest, AfterSixtyIdleFramesThePressStartsAFreshRing) {
  Frame(0x200);
  for (uint32_t i = 0; i < 59; ++i) Frame(0);
  Frame(0x200);
  EXPECT_EQ(W(870), 2);
  for (uint32_t i = 0; i < 60; ++i) Frame(0);
  EXPECT_EQ(W(872), 60);
  Frame(0x200);
  EXPECT_EQ(W(868), 0);
  EXPECT_EQ(W(870), 1);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(W(836 + 2 * i), i == 1 ? 0x10 : 0) << i;
}

TEST_F(InputTest, TheResetRestoresCountersAndClearsTheCommandSlots) {
  Frame(0x200);
  guest::Write16(actor_ + 1284, 7);
  guest::Write16(actor_ + 2012, 7);
  guest::Write16(actor_ + 2028, 7);
  CallCdecl(sub_00053120, {actor_, 0});
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(guest::Read32(actor_ + 700 + 4 * i), 0u);
    EXPECT_EQ(guest::Read32(actor_ + 764 + 4 * i), 100u);
  }
  EXPECT_EQ(W(878), 0);
  EXPECT_EQ(W(1284), 0);  // the general id is left at 0
  EXPECT_EQ(W(2012), 0xFFFF);
  EXPECT_EQ(W(2020), 0xFFFF);
  EXPECT_EQ(W(2028), 0xFFFF);
  EXPECT_EQ(guest::Read32(actor_ + 1276), 0x1234u);  // the table stays
}

TEST_F(InputTest, TheGuardChargeCountsFramesAgainstTheOption) {
  guest::Write16(match_setup::kOptionsAChargeFrames, 13);
  Frame(0x200);
  EXPECT_EQ(CallCdecl(sub_000531D0, {actor_}), 0u);  // a button without the guard bit
  guest::Write16(actor_ + 886, 0x200);
  guest::Write32(actor_ + 832, 12);
  EXPECT_EQ(CallCdecl(sub_000531D0, {actor_}), 1u);
  guest::Write32(actor_ + 832, 13);
  EXPECT_EQ(CallCdecl(sub_000531D0, {actor_}), 2u);
  guest::Write16(actor_ + 878, 0x4);  // a direction other than back
  EXPECT_EQ(CallCdecl(sub_000531D0, {actor_}), 0u);
  guest::Write32(actor_ + 288, 0x800);
  EXPECT_EQ(CallCdecl(sub_000531D0, {actor_}), 2u);
}

TEST_F(InputTest, TheRingPageShowsEachSlotAsDirectionAndButtons) {
  // The direction bodies in the page's code order: "-", "6", "4", "8", "2",
  // "9", "3", "7", "1", "X"; nibble 10 shares the last.
  for (uint32_t n = 0; n < 11; ++n)
    WriteTable(0x537B4 + 4 * n, {0x53700 + 0x10 * (n < 10 ? n : 9)});
  WriteString(0x1417F0, "|");
  guest::Write16(actor_ + 868, 14);
  guest::Write16(actor_ + 836 + 2 * 15, 0x1 | 0x10);
  guest::Write16(actor_ + 836 + 2 * 0, 0x2 | 0x20 | 0x200);
  guest::Write16(actor_ + 836 + 2 * 1, 0xB | 0x40);
  g_lines.clear();
  CallCdecl(sub_00053680, {actor_, 0});
  ASSERT_EQ(g_lines.size(), 18u);
  EXPECT_EQ(g_lines[0], "6P--- ");
  EXPECT_EQ(g_lines[1], "4-K-G ");
  EXPECT_EQ(g_lines[2], "X--B- ");  // a nibble above 10
  EXPECT_EQ(g_lines[3], "----- ");
  EXPECT_EQ(g_lines[8], "|");
  EXPECT_EQ(g_lines[17], "|");
}

}  // namespace
