// The actor family's motion timing by event keys (key n is 100 + n here).
#include <limits>

#include "tests/game-script-actor/actor_fixture.h"

namespace actor_test {
namespace {

constexpr uint32_t kTable = 0xD7F64;

// Seeds the guest constants that the timing code reads. The base set-up has to come first, because
// the track is looked up from the actor it provides.
class MotionTiming : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    track_ = Track(actor_);
    WriteFloats(0x1416D4, {0.25f});  // one frame
    WriteFloats(0x1416D8, {0.5f});   // tolerance
    WriteFloats(0x14A36C, {10.0f});
  }
  // The track's current time is the float at +12, on the same scale as the key times.
  void SetTime(float t) { guest::WriteF32(track_ + 12, t); }
  uint32_t track_ = 0;
};

// Key 0 is at 100. 99.5 plus the 0.5 tolerance just reaches it and passes; 99.0 gets to 99.5 and
// holds. Only a true "less than" holds, so a NaN time goes on. A held instruction returns 0 in
// place of the next address.
TEST_F(MotionTiming, TheKeyWaitPassesAtEqualityAndOnNaN) {
  struct Case {
    float t;
    bool passes;
  };
  const Case cases[] = {{99.5f, true},
                        {99.0f, false},
                        {120.0f, true},
                        {std::numeric_limits<float>::quiet_NaN(), true}};
  for (const Case& c : cases) {
    SetTime(c.t);
    const uint32_t ip = Selected(0xD6F69, kTable, 8, 0xD7206, 0, {0});
    EXPECT_EQ(RunActor(ip), c.passes ? ip + 8 : 0u) << c.t;
  }
}

// The operand is signed, so the bits 0xFFFF count as -1 and pass. With 0x37820 answering 0, an
// operand of 1 holds.
TEST_F(MotionTiming, TheFrameWaitNeverHoldsForZeroOrLess) {
  steps_test::Results()[0x37820] = 0;
  for (int16_t v : {int16_t{0}, int16_t{-1}, int16_t{1}}) {
    const uint32_t ip = Selected(0xD6F69, kTable, 9, 0xD7248, 0, {static_cast<uint16_t>(v)});
    EXPECT_EQ(RunActor(ip), v <= 0 ? ip + 8 : 0u) << v;
  }
  steps_test::Results()[0x37820] = 7;
  // Selector 10 computes rather than waits: 7 - 10 leaves -3 in r21.
  RunActor(Selected(0xD6F69, kTable, 10, 0xD7276, 0, {10}));
  EXPECT_EQ(static_cast<int32_t>(Reg(21)), -3);
}

// Interval 0 from 0x72F40 makes key 1, at 101, the end of the ramp. Operand 4 gives 14 frames, and
// 6 gives the limit of 15.
TEST_F(MotionTiming, TheRampFromTheFrameScaleIsAtMostFifteenFrames) {
  guest::WriteF32(actor_ + 468, 1.0f);
  SetTime(2.0f);
  steps_test::Results()[0x72F40] = 0;
  for (uint16_t v : {uint16_t{6}, uint16_t{4}}) {
    Calls().clear();
    RunActor(Selected(0xD6F69, kTable, 4, 0xD70DA, 0, {v}));
    EXPECT_EQ(Calls().back(), Line(0x36600, {actor_, Bits(2.0f), Bits(101.0f), v == 6 ? 15 : 14}));
  }
}

// An answer of -1 from 0x72F40 means no interval was found. The operand is 0, and the 12 frames
// come from +660.
TEST_F(MotionTiming, WithoutAKeyIntervalTheRampGoesToKeyZero) {
  SetTime(3.0f);
  guest::Write32(actor_ + 660, 12);
  steps_test::Results()[0x72F40] = static_cast<uint32_t>(-1);
  RunActor(Selected(0xD6F69, kTable, 2, 0xD7035, 0, {0}));
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         Line(0x72F40, {track_, Bits(3.0f)}), Line(0x72FA0, {track_, 0}),
                         Line(0x36600, {actor_, Bits(3.0f), Bits(100.0f), 12})}));
}

// Interval 2 gives a ramp from key 3 to key 4. Each fetch pushes its time on the x87 stack, so the
// order decides which one ends on top.
TEST_F(MotionTiming, RampsBetweenKeysFetchTheLaterKeyFirst) {
  steps_test::Results()[0x72F40] = 2;
  RunActor(Selected(0xD6F69, kTable, 5, 0xD7083, 0, {9}));
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{Line(0x72F40, {track_, 0}), Line(0x72FA0, {track_, 4}),
                                      Line(0x72FA0, {track_, 3}),
                                      Line(0x36640, {actor_, Bits(103.0f), Bits(104.0f), 9})}));
}

// Key 2 is at 102. The time and +24 start one frame before it, at 101.75, and +20 takes key 3.
// Flag 0x80 leaves out 0x733F0 alone; 0x40 is set either way.
TEST_F(MotionTiming, ARestartAtAKeySkipsTheSubChannelsOfAHeldTrack) {
  for (uint32_t flags : {0x00u, 0x80u}) {
    Calls().clear();
    guest::Write32(track_, flags);
    RunActor(Selected(0xD6F69, kTable, 1, 0xD6FB0, 0, {2}));
    std::vector<std::string> expected{Line(0x72FA0, {track_, 2})};
    if (flags == 0) expected.push_back(Line(0x733F0, {track_, 0}));
    expected.push_back(Line(0x741E0, {track_}));
    expected.push_back(Line(0x72FA0, {track_, 3}));
    EXPECT_EQ(Calls(), expected) << flags;
    EXPECT_EQ(guest::Read32(track_), flags | 0x40);
    EXPECT_EQ(Fl(track_, 12), 101.75f);
    EXPECT_EQ(Fl(track_, 24), 101.75f);
    EXPECT_EQ(Fl(track_, 20), 103.0f);
  }
}

}  // namespace
}  // namespace actor_test
