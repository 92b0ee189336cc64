// Command matching over command tables written by the test: the input words
// are set directly, the gauge query answers what the test chooses.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/actors/actor_steps.h"
#include "game/actors/meters.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

namespace {

// Step kinds in the order of the matcher's bodies.
enum Kind : uint16_t { kHeldKind = 0, kPressedKind = 1, kGuardedKind = 6, kEnd = 9 };

struct Step {
  int16_t hold, miss, kind;
  uint16_t mask, expected;
};

class MatchingTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    harness::StandIn(0x4EDA0, [](X86Context& ctx, uint8_t*) {
      ctx.eax = s_gauge_full;
      guest::Return(ctx);
    });
    // The kinds' table: ten bodies inside the matcher, in order.
    for (uint32_t k = 0; k < 10; ++k) WriteTable(0x69E78 + 4 * k, {0x69B00 + 0x20 * k});
    WriteFloats(0x1419DC, {2.0f});
    WriteFloats(0x13FD00, {0.5f});
    WriteFloats(0x144794, {3.0f});
    s_gauge_full = 0;
    actor_ = Scratch();
    guest::Fill(actor_, 0, 0x4000);
    opponent_ = actor_ + 0x1000;
    table_ = actor_ + 0x2000;
    base_ = actor_ + 0x3000;
    // actor +48 -> record; its +24 -> record whose +92 is the data base.
    guest::Write32(actor_ + 48, actor_ + 0xF00);
    guest::Write32(actor_ + 0xF00 + 24, actor_ + 0xF40);
    guest::Write32(actor_ + 0xF40 + 92, base_);
    guest::Write32(actor_ + 56, opponent_);
    guest::Write32(actor_ + 1276, table_);
    guest::Write32(actor_ + 32, 16);  // phase 1
    CallCdecl(sub_00069900, {actor_});
    CallCdecl(sub_00069930, {actor_});
    guest::Write16(actor_ + 1284, 0xFFFF);
  }

  // Command n with its steps at base + 0x40 n.
  void Command(uint32_t n, uint32_t flags, int16_t id, std::initializer_list<Step> steps,
               int16_t limit = 100, float value = 1.5f, int16_t life = 9) {
    const uint32_t c = table_ + 20 * n;
    guest::Write32(c, flags);
    guest::Write16(c + 4, static_cast<uint16_t>(id));
    guest::Write16(c + 6, static_cast<uint16_t>(life));
    guest::Write16(c + 8, static_cast<uint16_t>(limit));
    guest::WriteF32(c + 12, value);
    guest::Write32(c + 16, 0x40 * (n + 1));
    uint32_t at = base_ + 0x40 * (n + 1);
    for (const Step& s : steps) {
      guest::WriteBytes(at, &s, 10);
      at += 10;
    }
  }
  void Input(uint16_t held, uint16_t pressed) {
    guest::Write16(actor_ + 878, held);
    guest::Write16(actor_ + 880, pressed);
  }
  void Match() { CallCdecl(sub_00069A00, {actor_, 0}); }
  int16_t S16(uint32_t offset) { return static_cast<int16_t>(guest::Read16(actor_ + offset)); }

  static inline uint32_t s_gauge_full = 0;
  uint32_t actor_ = 0, opponent_ = 0, table_ = 0, base_ = 0;
};

constexpr Step kPressP{1, 1, kPressedKind, 0x10, 0x10};
constexpr Step kEndStep{0, 0, kEnd, 0, 0};

TEST_F(MatchingTest, AOneStepCommandCompletesInTheFrameOfItsMatch) {
  Command(0, 0x1, 7, {kPressP, kEndStep});
  Input(0x10, 0);
  Match();
  EXPECT_EQ(S16(1284), -1);
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(guest::Read32(actor_ + 1280), 0x1u);
  EXPECT_EQ(S16(1284), 7);
  EXPECT_EQ(S16(1286), 9);
  EXPECT_EQ(S16(892), 0);  // the sequence starts over
}

TEST_F(MatchingTest, ASequenceAdvancesWithinItsTolerances) {
  // Hold forward 2 frames, then press P within one wrong frame. The next
  // step is tested in the frame the one before it completes.
  Command(0, 0x1, 5, {{2, 2, kHeldKind, 0xF, 0x1}, {1, 2, kPressedKind, 0x10, 0x10}, kEndStep});
  for (bool late : {false, true}) {
    Input(0x1, 0x1);
    Match();
    EXPECT_EQ(S16(892), 1);
    Input(0x1, 0);
    Match();
    EXPECT_EQ(S16(892), 2);
    EXPECT_EQ(S16(892 + 4), 1);  // the press step has missed once already
    if (late) {
      Input(0x1, 0);
      Match();
      EXPECT_EQ(S16(892), 0);  // the second miss restarts the sequence
      EXPECT_EQ(S16(1284), -1);
    } else {
      Input(0x11, 0x10);
      Match();
      EXPECT_EQ(S16(1284), 5);
      guest::Write16(actor_ + 1284, 0xFFFF);
    }
  }
}

TEST_F(MatchingTest, TheWholeSequenceHasATimeLimit) {
  Command(0, 0x1, 5, {{50, 50, kHeldKind, 0xF, 0x1}, kEndStep}, 3);
  Input(0x1, 0x1);
  Match();
  Match();
  EXPECT_EQ(S16(892), 1);
  Match();
  EXPECT_EQ(S16(892), 0);
}

TEST_F(MatchingTest, OnlyTheFirstFortyEightCommandsAreRead) {
  for (uint32_t n = 0; n < 60; ++n)
    Command(n, 0x1, static_cast<int16_t>(n + 1), {kPressP, kEndStep});
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(S16(1284), 48);
}

TEST_F(MatchingTest, TheLaterSpecialCommandOfAFrameWins) {
  Command(0, 0x80, 30, {kPressP, kEndStep}, 100, 1.0f);
  Command(1, 0x80 | 0x4000, 20, {kPressP, kEndStep}, 100, 4.0f);
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(S16(2020), 1);
  EXPECT_EQ(S16(2012), 20);
  EXPECT_EQ(guest::Read32(actor_ + 2008), 0x4080u);
  EXPECT_EQ(guest::ReadF32(actor_ + 2016), 8.0f);
  // Next frame the earlier command cannot replace it.
  Command(1, 0x80, 20, {{1, 1, kPressedKind, 0x10, 0x20}, kEndStep});
  Match();
  EXPECT_EQ(S16(2020), 1);
}

TEST_F(MatchingTest, AKeptSpecialSlotRefusesOffers) {
  Command(0, 0x80, 30, {kPressP, kEndStep});
  guest::Write32(actor_ + 2008, 0x8000);
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(S16(2012), -1);
  EXPECT_EQ(guest::Read32(actor_ + 2008), 0x8000u);
}

TEST_F(MatchingTest, ReactionsNeedAHigherIdThanThePendingOne) {
  guest::Write32(actor_ + 288, 0x1000 | 0x800);
  guest::Write32(actor_ + 284, 0x40);
  Command(0, 0x10000, 4, {kPressP, kEndStep}, 100, 1.0f);
  guest::Write16(actor_ + 2028, 4);
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(guest::Read32(actor_ + 2024), 0u);
  guest::Write16(actor_ + 2028, 3);
  Match();
  EXPECT_EQ(S16(2028), 4);
  EXPECT_EQ(guest::ReadF32(actor_ + 2032), -6.0f);  // -(1 x 2) x 3
}

TEST_F(MatchingTest, NothingIsMatchedWithoutAnOpponent) {
  Command(0, 0x1, 7, {{2, 5, kPressedKind, 0x10, 0x10}, kEndStep});
  Input(0x10, 0x10);
  Match();
  ASSERT_EQ(S16(892), 1);
  guest::Write32(actor_ + 56, 0);
  Match();
  EXPECT_EQ(S16(892), 1);
  EXPECT_EQ(S16(892 + 2), 1);
}

TEST_F(MatchingTest, TheGaugeBitCountsInPhaseZeroOnlyWithAFullGauge) {
  Command(0, 0x1, 7, {{1, 1, kHeldKind, 0x40, 0x40}, kEndStep});
  Input(0x40, 0x40);
  guest::Write32(actor_ + 32, 3);  // phase 0
  Match();
  EXPECT_EQ(S16(1284), -1);
  s_gauge_full = 1;
  Match();
  EXPECT_EQ(S16(1284), 7);
}

TEST_F(MatchingTest, PhaseAndKindGates) {
  guest::Write32(actor_ + 32, 3);  // phase 0
  s_gauge_full = 1;
  Command(0, 0x80000 | 0x1, 9, {kPressP, kEndStep});   // not in phase 0
  Command(1, 0x40 | 0x80, 30, {kPressP, kEndStep});    // a gauge special: not in phase 0
  Command(2, 0x100, 31, {kPressP, kEndStep});          // needs +288 0x800
  Command(3, 0x80 | 0x2000, 32, {kPressP, kEndStep});  // needs a crouching opponent
  Input(0x10, 0x10);
  Match();
  EXPECT_EQ(S16(1284), -1);
  EXPECT_EQ(S16(2012), -1);
  guest::Write32(opponent_ + 292, 0x400000);
  Match();
  EXPECT_EQ(S16(2012), 32);
  guest::Write32(actor_ + 288, 0x800);
  CallCdecl(sub_00069900, {actor_});
  Match();
  EXPECT_EQ(S16(2012), 31);
}

TEST_F(MatchingTest, BrokenCommandsNeverMatch) {
  // A command without steps is skipped and logged; a kind past the table
  // never matches.
  Command(0, 0x1, 7, {kPressP, kEndStep});
  guest::Write32(table_ + 16, 0);
  guest::Write16(actor_ + 892, 1);
  Command(1, 0x1, 8, {{1, 5, 12, 0, 0}, kEndStep});
  Input(0x10, 0x10);
  Match();
  Match();
  EXPECT_EQ(S16(892), 1);
  EXPECT_EQ(S16(892 + 8), 0);
  EXPECT_EQ(S16(1284), -1);
  EXPECT_NE(harness::LogText().find("has no steps"), std::string::npos);
}

TEST_F(MatchingTest, TheGuardedKindMatchesOnlyWithTheGuardPressed) {
  Command(0, 0x1, 7, {{1, 1, kGuardedKind, 0x1F, 0x10}, kEndStep});
  Input(0x0, 0x10);
  Match();
  EXPECT_EQ(S16(1284), -1);
  Input(0x0, 0x210);
  Match();
  EXPECT_EQ(S16(1284), 7);
}

}  // namespace
