// The actor family's gauges, sounds, transitions and messages.
#include "game/tasks/broadcast.h"
#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

using Gauges = ActorTest;

// Guest addresses of the jump tables that Selected is given along with a selector and an item
// address, so a test names both the case and the code it lands on. The gauge table has room for
// four 4-byte entries before 0xD7ED0, where the speed table of the movement tests starts, so
// selector 4 is the first one outside it.
constexpr uint32_t kGaugeTable = 0xD7EC0, kSoundTable = 0xD7FA4, kTransitionTable = 0xD7FD4;

// The log line expected from 0xC2CF0. Code and delay are the arguments that vary between tests;
// the other two are fixed here.
std::string Sound(int64_t code, int64_t delay) {
  return Line(0xC2CF0, {0x300, code, 0x7F00, delay});
}

// 900 at +576 plus the pending 200 at +596 is 1100, above the 1000 at +592. The gain is refused
// whole, not cut to fit: the pending value, the last gain (+604) and +664 keep what they held.
TEST_F(Gauges, AGainPastTheMaximumChangesNothing) {
  guest::Write32(actor_ + 576, 900);
  guest::Write32(actor_ + 592, 1000);
  guest::Write32(actor_ + 596, 200);
  guest::Write32(actor_ + 604, 7);
  RunActor(Selected(0xD6512, kGaugeTable, 1, 0xD65C4, 0, {0}));
  EXPECT_EQ(S(actor_, 596), 200);
  EXPECT_EQ(S(actor_, 604), 7);
  EXPECT_EQ(S(actor_, 664), 0);
}

// With nothing pending, a tenth of the last gain's absolute value is used: |-50| / 10 = 5, stored
// as whole points at +596 and as 5 x 256 at +664.
TEST_F(Gauges, AGainWithoutAPendingValueUsesTheLastGain) {
  guest::Write32(actor_ + 576, 100);
  guest::Write32(actor_ + 592, 1000);
  guest::Write32(actor_ + 604, static_cast<uint32_t>(-50));
  RunActor(Selected(0xD6512, kGaugeTable, 1, 0xD65C4, 0, {0}));
  EXPECT_EQ(S(actor_, 664), 5 * 256);
  EXPECT_EQ(S(actor_, 596), 5);
  // A pending gain becomes the last gain; three tenths are added, limited to the maximum.
  guest::Write32(actor_ + 596, 890);
  // 890 and its three tenths make 1157, but +576 already holds 100 of the 1000 allowed, so the
  // pending value stops at 900.
  RunActor(Selected(0xD6512, kGaugeTable, 0, 0xD652F, 0, {0}));
  EXPECT_EQ(S(actor_, 604), 890);
  EXPECT_EQ(S(actor_, 596), 900);
  EXPECT_EQ(S(actor_, 672), 0x200);
}

// The factors 1 x 256 x 256 x 200 divided by 65536 give 200, counted in 1/128 points. That splits
// into 1 whole point for +596 and a remainder of 72 for +600.
TEST_F(Gauges, DamageKeepsASevenBitRemainder) {
  guest::Write32(opponent_ + 2084, 1);
  guest::Write32(opponent_ + 636, 256);
  guest::Write32(actor_ + 2088, 200);
  // With this bit set, the actor's +612 ends at -120. The wrap test below leaves the byte alone
  // and expects 20 per point there.
  guest::Write8(opponent_ + 2074, 0x08);
  guest::Write32(actor_ + 32, 0x10);
  guest::Write32(actor_ + 0, 0x4010);  // the state change runs without the gauge test
  const uint32_t ip = Selected(0xD6512, kGaugeTable, 2, 0xD6645, 0, {256});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_EQ(S(actor_, 600), 72);
  EXPECT_EQ(S(actor_, 596), 1);
  EXPECT_EQ(S(actor_, 664), 256);
  EXPECT_EQ(S(opponent_, 612), 30);
  EXPECT_EQ(S(actor_, 612), -120);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x4EF50, {opponent_, 0}),
                                               Line(0x38F60, {actor_, 0, 0})}));
}

TEST_F(Gauges, DamageProductsAndGainsWrapAsTheGuestsDo) {
  // 0x200 x 0x100 x 0x4000 is 2^31: the product wraps to the most negative
  // value, so the hit counts -256 whole points.
  guest::Write32(opponent_ + 2084, 0x200);
  guest::Write32(opponent_ + 636, 0x100);
  guest::Write32(actor_ + 2088, 1);
  guest::Write32(actor_ + 0, 0x4010);
  RunActor(Selected(0xD6512, kGaugeTable, 2, 0xD6645, 0, {0x4000}));
  EXPECT_EQ(S(actor_, 600), 0);
  EXPECT_EQ(S(actor_, 596), -256);
  EXPECT_EQ(S(actor_, 664), -256 * 256);
  EXPECT_EQ(S(opponent_, 612), -256 * 30);
  EXPECT_EQ(S(actor_, 612), -256 * 20);
  // The most negative last gain keeps its sign through the absolute value;
  // a tenth of it times 1 stays negative.
  guest::Write32(actor_ + 576, 0);
  guest::Write32(actor_ + 592, 1000);
  guest::Write32(actor_ + 596, 0);
  guest::Write32(actor_ + 604, 0x80000000u);
  // The hit above left -65536 here; clearing it lets the last check see the gain's product alone.
  guest::Write32(actor_ + 664, 0);
  RunActor(Selected(0xD6512, kGaugeTable, 1, 0xD65C4, 0, {0}));
  EXPECT_EQ(S(actor_, 596), INT32_MIN / 10);
  EXPECT_EQ(S(actor_, 664), 0x33333400) << "-214748364 x 256 wraps";
}

// State 0x0F makes no call at all. In state 0x10 with both flag bits set, 0x38F60 runs at once.
// With one bit missing, 0x4EDC0 is asked first: an answer of 1 stops the state change, 0 lets it
// through.
TEST_F(Gauges, TheFinalStepAsksTheGaugeUnlessBothBitsAreSet) {
  struct Case {
    int32_t state;
    uint32_t flags, gauge;
    std::vector<std::string> calls;
  };
  const uint32_t a = actor_;
  const Case cases[] = {
      {0x10, 0x4010, 0, {Line(0x38F60, {a, 0, 0})}},
      {0x10, 0x0010, 1, {Line(0x4EDC0, {a})}},
      {0x10, 0x4000, 0, {Line(0x4EDC0, {a}), Line(0x38F60, {a, 0, 0})}},
      {0x0F, 0x4010, 0, {}},
  };
  for (const Case& c : cases) {
    Calls().clear();
    guest::Write32(actor_ + 32, static_cast<uint32_t>(c.state));
    guest::Write32(actor_ + 0, c.flags);
    steps_test::Results()[0x4EDC0] = c.gauge;
    // Selector 4 lies past the table, so no gauge item runs and the logged calls come from the
    // final step alone.
    const uint32_t ip = Actor(0xD6512, 4, 0, {0});
    EXPECT_EQ(RunActor(ip), ip + 8);
    EXPECT_EQ(Calls(), c.calls) << std::hex << c.flags;
  }
}

// Variant 0x20 plays 0x100 as code + 1, and 0x40 plays 0x10B as code + 2, yet 0x123 stays
// unchanged under 0x40. A code of -1 means that nothing is pending, and variant 0x30 is silent for
// 0x100.
TEST_F(Gauges, PendingHitSoundsPickTheirVariant) {
  struct Case {
    int32_t code;
    uint32_t variant;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {
      {-1, 0x10, {}},
      {0x100, 0x30, {}},
      {0x100, 0x20, {Sound(0x101, 0)}},
      {0x10B, 0x40, {Sound(0x10D, 0)}},
      {0x123, 0x40, {Sound(0x123, 0)}},
  };
  for (const Case& c : cases) {
    Calls().clear();
    guest::Write32(actor_ + 2060, static_cast<uint32_t>(c.code));
    guest::Write32(actor_ + 304, c.variant);
    const uint32_t ip = Selected(0xD734B, kSoundTable, 1, 0xD73EE, 0, {0});
    EXPECT_EQ(RunActor(ip), ip + 8);
    // 0x44430 is expected first even when no sound follows, so the silent cases still log one
    // call.
    std::vector<std::string> expected{Line(0x44430, {bare_.env, bank_, ip})};
    expected.insert(expected.end(), c.sounds.begin(), c.sounds.end());
    EXPECT_EQ(Calls(), expected) << std::hex << c.code;
  }
}

// b3 = 1 turns 0x205 into 0x305; b3 = 0 leaves it alone. The log is not cleared between the runs,
// so back() picks the latest call.
TEST_F(Gauges, APlayerCodeOfTheOpponentAddsTheOpponentsId) {
  RunActor(Selected(0xD734B, kSoundTable, 0, 0xD739D, 1, {0x205}));
  EXPECT_EQ(Calls().back(), Sound(0x305, 0));
  RunActor(Selected(0xD734B, kSoundTable, 0, 0xD739D, 0, {0x205}));
  EXPECT_EQ(Calls().back(), Sound(0x205, 0));
}

// The delay is 3 x 256 / 128 = 6. A zero time step does not drop the sound: it is still played,
// with delay 0.
TEST_F(Gauges, TheSoundDelayDividesByTheTimeStepAndZeroGivesZero) {
  guest::Write32(actor_ + 536, 128);
  RunActor(Selected(0xD734B, kSoundTable, 9, 0xD7774, 0, {0x50, 3}));
  EXPECT_EQ(Calls().back(), Sound(0x50, 6));
  guest::Write32(actor_ + 536, 0);
  RunActor(Selected(0xD734B, kSoundTable, 9, 0xD7774, 0, {0x50, 3}));
  EXPECT_EQ(Calls().back(), Sound(0x50, 0));
  EXPECT_EQ(ProcessLogCount("sound delay divides by 0"), 1) << "logged once per process";
}

// The same instruction runs twice. While bit 0x02 at +296 is set it starts nothing but still
// advances by 8, so a locked actor does not stall its script.
TEST_F(Gauges, TransitionsStopForALockedActor) {
  guest::Write8(actor_ + 296, 0x02);
  const uint32_t ip = Selected(0xD77F6, kTransitionTable, 0, 0xD782D, 0, {30});
  EXPECT_EQ(RunActor(ip), ip + 8);
  EXPECT_TRUE(Calls().empty());
  guest::Write8(actor_ + 296, 0);
  RunActor(ip);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x3DA50, {30, -1})}));
}

// 0x72250 is made to answer 1, which reports the hit. Bit 0 of the shape word is then cleared
// (0xFF to 0xFE) and the event goes out through the broadcast cells and 0x7BF50. The operand is 0,
// yet the argument comes out as 5, the minimum.
TEST_F(Gauges, AWallHitPostsAnEventOfAtLeastFiveFrames) {
  const uint32_t set = Scratch() + 0x8000, shape = set + 0x100;
  guest::Write32(actor_ + 336, set);
  guest::Write32(set + 60, shape);
  guest::Write32(shape, 0xFF);
  guest::Write32(actor_ + 2076, 100);
  steps_test::Results()[0x72250] = 1;
  RunActor(Selected(0xD77F6, kTransitionTable, 1, 0xD7844, 0, {0}));
  EXPECT_EQ(guest::Read32(shape), 0xFEu);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 1u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 5u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kSecondArgument), 2u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x72250, {set, 0, 0x1000, 0, 0x9C12F8}),
                                               Line(0x7BF50, {0x200})}));
}

// The quotient is 256 / w, with w signed, rounded down: 0xFFFD is -3, and 256 / -3 = -85.33 gives
// -86 where truncation would give -85. A zero w still sends a message, with quotient 0.
TEST_F(Gauges, MessagesSendARoundedQuotient) {
  struct Case {
    uint16_t w;
    int64_t q;
  };
  for (const Case& c : {Case{1, 256}, Case{0xFFFD, -86}, Case{0, 0}}) {
    Calls().clear();
    const uint32_t ip = Actor(0xD79C1, 1, 0, {c.w, 9});
    EXPECT_EQ(RunActor(ip), ip + 8);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x36680, {actor_, c.q, 9})}));
  }
  EXPECT_EQ(ProcessLogCount("message divides by 0"), 1) << "logged once per process";
  Calls().clear();
  // An answer of 1 leaves 0x36680 uncalled: the question is the only entry in the log.
  steps_test::Results()[0x366D0] = 1;
  RunActor(Actor(0xD79C1, 2, 0, {1, 9}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{Line(0x366D0, {actor_})}));
  Calls().clear();
  RunActor(Actor(0xD79C1, 0, 0, {0, 9}));
  EXPECT_EQ(static_cast<int32_t>(guest::Read32(tasks::broadcast::kArgument)), -4);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 5u);
}

}  // namespace
}  // namespace actor_test
