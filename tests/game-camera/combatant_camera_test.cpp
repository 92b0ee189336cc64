// The combatant camera: focus points, the side bookkeeping, the variant flags
// and the frame. The random generator and the status height are scripted.
#include <gtest/gtest.h>

#include "tests/game-camera/camera_fixture.h"
#include "tests/game-camera/scripted_neighbours.h"

// Drives the combatant camera's routines on a record with two actors standing at x = -10 and x =
// 10, and checks the focus points, flags, side vector, eye and target. The image constants are
// chosen so that the results come out as round numbers that compare exactly. Flags, height scales
// and the orbit angle live in the record and carry over from call to call, so the order of calls
// within a test matters. Random draws are queued in g_random before the call that uses them.
GUEST_DECLARE(0003D0B0);
GUEST_DECLARE(0003D1C0);
GUEST_DECLARE(0003E700);
GUEST_DECLARE(0003E8B0);

namespace {

using namespace camera;
using camera_test::g_random;
using camera_test::g_status_height;
using camera_test::Point;

class CombatantCamera : public camera_test::CameraTest {
 protected:
  void SetUp() override {
    camera_test::CameraTest::SetUp();
    // The scripted values are globals shared by the tests, so leftovers from an earlier one are
    // dropped here.
    g_random.clear();
    g_status_height = 0.0f;
    // Written after the base SetUp, which maps the image these addresses belong to.
    WriteFloats(0x140DA0, {1.0f});    // near distance
    WriteFloats(0x141AEC, {100.0f});  // measure cap
    WriteFloats(0x141AE8, {0.0f});    // side turn
    WriteFloats(0x141AE4, {20.0f});   // minimum distance
    WriteFloats(0x141AE0, {5.0f});
    WriteFloats(0x141AB0, {30.0f});
    WriteFloats(0x141ADC, {10.0f});
    WriteFloats(0x141AD8, {1.5f});
    WriteFloats(0x141AD4, {100.0f});
    WriteFloats(0x141AD0, {0.01f});
    guest::WriteF64(0x141AC8, 0.5);
    WriteFloats(0x141AC0, {0.1f});
    WriteFloats(0x141ABC, {0.05f});
    guest::WriteF64(0x13FD10, 2.0);
    r_ = NewRecord();
    a0_ = NewActor({-10, 0, 0});
    a1_ = NewActor({10, 0, 0});
    // The actors go straight into the record, so no test here depends on the actor table.
    guest::Write32(r_ + kActors, a0_);
    guest::Write32(r_ + kActors + 4, a1_);
  }
  // Builds the whole chain from actor to model, node array and scene matrix, so that either focus
  // source gives the same place. A test that later moves only kActorPosition leaves the node
  // behind.
  uint32_t NewActor(Point at) {
    const uint32_t a = Take(0x200);
    guest::Write8(a, 1);
    // Node 3 of the model sits where the actor stands.
    const uint32_t model = Take(64), nodes = Take(4 * 180), scene = Take(128);
    guest::Write32(a + kActorModel, model);
    guest::Write32(model + kModelNodes, nodes);
    guest::Write32(nodes + 3 * 180 + kNodeScene, scene);
    // Rows of four with the translation in the last column, the position the focus routine reads
    // for a node.
    WriteFloats(scene + 68, {1, 0, 0, at.x, 0, 1, 0, at.y, 0, 0, 1, at.z});
    Set(a + kActorPosition, at);
    return a;
  }
  uint32_t Flags() const { return guest::Read32(r_ + kFlags); }
  uint32_t r_ = 0, a0_ = 0, a1_ = 0;
};

TEST_F(CombatantCamera, FocusPointFromPositionOrModelNode) {
  const uint32_t out = Put({});
  WriteFloats(a0_ + kActorStandHeight, {2.0f});
  EXPECT_EQ(CallCdecl(sub_0003D0B0, {r_, a0_, out}), 1u);
  EXPECT_EQ(Get(out), (Point{-10, 7, 0}));  // standing height + the lift of 5
  // A node-focus state takes node 3's world translation, raised to the lift.
  const uint32_t model = guest::Read32(a0_ + kActorModel), nodes = Take(4 * 180), scene = Take(128);
  guest::Write32(model + kModelNodes, nodes);
  guest::Write32(nodes + 3 * 180 + kNodeScene, scene);
  WriteFloats(scene + 68, {1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 6});
  // This state bit switches the focus to the node. The node's x and z are taken, but y comes out
  // as 7, not the node's 4.
  guest::Write32(a0_ + kActorState288, 1u << 20);
  CallCdecl(sub_0003D0B0, {r_, a0_, out});
  EXPECT_EQ(Get(out), (Point{3, 7, 6}));
  // The record's flag wins over the actor's state bit, which is still set.
  guest::Write32(r_ + kFlags, kFocusOnPosition);
  CallCdecl(sub_0003D0B0, {r_, a0_, out});
  EXPECT_EQ(Get(out), (Point{-10, 7, 0}));
  // Without a model the routine answers 0 but still writes a point, (0, 10, 0).
  guest::Write32(a0_ + kActorModel, 0);
  EXPECT_EQ(CallCdecl(sub_0003D0B0, {r_, a0_, out}), 0u);
  EXPECT_EQ(Get(out), (Point{0, 10, 0}));
}

TEST_F(CombatantCamera, ADownedCombatantTogglesTheHeadingOnce) {
  // The top bit of this state word marks a combatant as down. The record remembers who is down, so
  // later calls in the same state do not toggle the heading again.
  guest::Write32(a0_ + kActorState292, 0x80000000u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CallCdecl(sub_0003E700, {r_, a0_, a1_}), 1u);
  EXPECT_EQ(Flags() & (kDownHeading | kFirstDown | kSecondDown), kDownHeading | kFirstDown);
  // One rises as the other falls, so no call sees both standing between the two.
  guest::Write32(a0_ + kActorState292, 0);
  guest::Write32(a1_ + kActorState292, 0x80000000u);
  CallCdecl(sub_0003E700, {r_, a0_, a1_});  // already down: no second toggle
  EXPECT_EQ(Flags() & (kDownHeading | kSecondDown), kDownHeading | kSecondDown);
  guest::Write32(a1_ + kActorState292, 0);
  CallCdecl(sub_0003E700, {r_, a0_, a1_});
  // Both down bits go once the two stand again, while the heading keeps its toggled value.
  EXPECT_EQ(Flags() & (kDownHeading | kFirstDown | kSecondDown), uint32_t{kDownHeading});
  EXPECT_EQ(CallCdecl(sub_0003E700, {r_, 0, a1_}), 0u);
}

TEST_F(CombatantCamera, SpecialStateDrawsHeightAndHeadingThenRestores) {
  // The first draw picks the eye height scale or its reciprocal (0.5 or 2, tight 0.8 or 1.25), the
  // second the angle and the third its sign. With 65536 units to a turn, 5461 is about 30 degrees
  // and 10922 about 60.
  struct Case {
    bool tight;
    uint32_t draws[3];
    float scale;
    int32_t angle;
  } cases[] = {
      {false, {0x100, 0, 0}, 0.5f, 5461},
      {false, {0, 0x100, 0x100}, 2.0f, -10922},
      {true, {0x100, 0x100, 0}, 0.8f, 10922},
      {true, {0, 0, 0x100}, 1.25f, -5461},
  };
  for (const Case& c : cases) {
    guest::Write32(r_ + kFlags, 0);
    guest::Write32(a0_ + kActorState288, 1u << 30);
    guest::Write32(a1_ + kActorState288, 1u << 20);
    guest::Write32(a1_ + kActorState292, c.tight ? 1u << 18 : 0);
    g_random.assign(std::begin(c.draws), std::end(c.draws));
    CallCdecl(sub_0003E700, {r_, a0_, a1_});
    EXPECT_EQ(Flags() & (kSpecialState | kSnapOnce), kSpecialState | kSnapOnce);
    EXPECT_EQ(guest::ReadF32(r_ + kEyeHeightScale), c.scale);
    EXPECT_EQ(Word(r_ + kOrbitAngle), c.angle);
    // An empty queue shows that all three draws were used, and the next call runs with nothing
    // left to draw.
    EXPECT_TRUE(g_random.empty());
    CallCdecl(sub_0003E700, {r_, a0_, a1_});  // still special: nothing drawn again
    EXPECT_EQ(guest::ReadF32(r_ + kEyeHeightScale), c.scale);
    // Clearing the first actor's bit alone ends the special state, though the second actor's bits
    // stay set.
    guest::Write32(a0_ + kActorState288, 0);
    CallCdecl(sub_0003E700, {r_, a0_, a1_});
    EXPECT_EQ(Flags() & kSpecialState, 0u);
    EXPECT_EQ(guest::ReadF32(r_ + kEyeHeightScale), 1.0f);
    EXPECT_EQ(Word(r_ + kOrbitAngle), 0);
  }
}

TEST_F(CombatantCamera, TheFrameFramesBothCombatantsFromTheSide) {
  CallCdecl(sub_0003D1C0, {r_, 0});
  // Up x (p0 - p1) normalised: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1); the eye
  // (0, 10, 50) is on that side.
  EXPECT_EQ(Get(r_ + kSide), (Point{0, 0, 1}));
  EXPECT_EQ(Flags() & kSideFlip, 0u);
  CallCdecl(sub_0003E8B0, {r_, 0});
  // dist 20: d = max(20, 0 + 5) = 20; u = max((100 - 20) 0.01, 1) 20 = 20;
  // the target midway at height 5, nothing raised since d is not above 20.
  EXPECT_EQ(Get(r_ + kTarget), (Point{0, 5, 0}));
  // The eye is the target plus the side vector times u: (0, 5, 0) + 20 x (0, 0, 1).
  EXPECT_EQ(Get(r_ + kEye), (Point{0, 5, 20}));
  // Swapped positions turn the perpendicular over; the flip keeps the eye.
  Set(a0_ + kActorPosition, {10, 0, 0});
  Set(a1_ + kActorPosition, {-10, 0, 0});
  CallCdecl(sub_0003E8B0, {r_, 0});
  EXPECT_EQ(Flags() & kSideFlip, uint32_t{kSideFlip});
  // Up x (1, 0, 0) is (0, 0, -1); with the flip set the eye goes against the side vector, back to
  // z = 20.
  EXPECT_EQ(Get(r_ + kSide), (Point{0, 0, -1}));
  EXPECT_EQ(Get(r_ + kEye), (Point{0, 5, 20}));
}

TEST_F(CombatantCamera, DistanceGrowsTheEyesHeight) {
  Set(a1_ + kActorPosition, {30, 0, 0});  // dist 40
  g_status_height = 1.0f;
  CallCdecl(sub_0003E8B0, {r_, 0});
  // base 1, focus height 5; d = 40, u = max(0.6, 1) 40 = 40; rises 2 and 1.
  EXPECT_EQ(Get(r_ + kTarget), (Point{10, 6, 0}));
  // Heights are measured from the base: 5 - 1 = 4. The eye gains (40 - 20) x 0.1 = 2 and the
  // target 20 x 0.05 = 1, so they stand 6 and 5 above the base, at 7 and 6.
  EXPECT_EQ(Get(r_ + kEye), (Point{10, 7, 40}));
  guest::Write32(r_ + kFlags, 0);
  // The two scales are adjacent, eye first. They multiply only the height above the base, giving 1
  // + 3 = 4 and 1 + 15 = 16.
  WriteFloats(r_ + kEyeHeightScale, {0.5f, 3.0f});
  CallCdecl(sub_0003E8B0, {r_, 0});
  EXPECT_EQ(Get(r_ + kEye).y, 1 + 6 * 0.5f);
  EXPECT_EQ(Get(r_ + kTarget).y, 1 + 5 * 3.0f);
}

TEST_F(CombatantCamera, TheOrbitAngleHoldsWhilePaused) {
  // The step is added to the angle once per running frame: the paused frame leaves 0, the next two
  // give 100 and 200.
  guest::Write32(r_ + kOrbitStep, 100);
  guest::Write16(kPauseWord, 1);
  CallCdecl(sub_0003E8B0, {r_, 0});
  EXPECT_EQ(Word(r_ + kOrbitAngle), 0);
  guest::Write16(kPauseWord, 0);
  CallCdecl(sub_0003E8B0, {r_, 0});
  CallCdecl(sub_0003E8B0, {r_, 0});
  EXPECT_EQ(Word(r_ + kOrbitAngle), 200);
}

TEST_F(CombatantCamera, WithoutCombatantsTheFrameChangesNothing) {
  guest::Write32(r_ + kActors, 0);
  guest::Write32(r_ + kActors + 4, 0);
  // Comparing all 512 bytes shows that neither routine writes anything before it finds the actor
  // slots empty.
  const auto before = Bytes(r_, 512);
  CallCdecl(sub_0003E8B0, {r_, 0});
  CallCdecl(sub_0003D1C0, {r_, 1});
  EXPECT_EQ(Bytes(r_, 512), before);
}

}  // namespace
