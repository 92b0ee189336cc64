// Applying a record to the scene view, and the view entry.
#include <gtest/gtest.h>

#include "game/camera/camera.h"
#include "tests/game-camera/view_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000272D0)

GUEST_DECLARE(0003D930);
GUEST_DECLARE(0003D450);
GUEST_DECLARE(0003D690);
GUEST_DECLARE(000336C0);

namespace {

using namespace camera;
using camera_test::Point;
namespace view = game::render_device::view;

class CameraSceneView : public camera_test::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    WriteFloats(0x141AA0, {0.5f});    // eye lift
    WriteFloats(0x141A9C, {1e-3f});   // roll scale
    WriteFloats(0x141AB4, {100.0f});  // widest beyond
    // 10, 0.5, 100 and 5000 are the terms of the field of view formula that
    // TheFieldOfViewFollowsTheGoalDistance works through, so changing one moves the angles
    // expected there.
    WriteFloats(0x141AB0, {10.0f});
    WriteFloats(0x141AAC, {0.5f});
    WriteFloats(0x1416D8, {0.0f});
    WriteFloats(0x141AA8, {100.0f});
    WriteFloats(0x141AA4, {5000.0f});
    r_ = NewRecord();
  }
  // The translation is the fourth float of each 16-byte matrix row, so i = 2 reads byte 12 + 32 =
  // 44.
  float Translation(int i) const { return guest::ReadF32(view_ + view::kMatrix + 12 + 16 * i); }
  void Apply() { CallCdecl(sub_0003D930, {r_, view_}); }
  void MakeView() { view_ = CallCdecl(sub_0003E210); }
  // view_ stays 0 until MakeView runs, so a test calls that before Apply or Translation; r_ is
  // ready after SetUp.
  uint32_t view_ = 0, r_ = 0;

  Point ViewEye(uint32_t v) {
    const uint32_t out = Put({});
    CallCdecl(sub_00013350, {v, out});
    return Get(out);
  }
  Point ViewTarget(uint32_t v) {
    const uint32_t out = Put({});
    CallCdecl(sub_00013330, {v, out});
    return Get(out);
  }
};

TEST_F(CameraSceneView, TheViewEntryIsMadeOnceAndFound) {
  ASSERT_EQ(CallCdecl(sub_000284C0, {0}), 0u);
  const uint32_t v = CallCdecl(sub_0003E210);
  ASSERT_NE(v, 0u);
  // A second call must return the existing view rather than make another, which is why a test may
  // call MakeView after something else has made the entry.
  EXPECT_EQ(CallCdecl(sub_0003E210), v);
  const uint32_t entry = CallCdecl(sub_000284C0, {0});
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(guest::Read32(entry + 40), v);
  EXPECT_EQ(guest::Read32(entry + 32), 1074791425u);
  // These starting values are what the follow test moves away from.
  EXPECT_EQ(ViewEye(v), (Point{0, 10, 40}));
  EXPECT_EQ(ViewTarget(v), (Point{0, 10, 0}));
  EXPECT_EQ(guest::Read8(v + view::kKind), 1);
  EXPECT_EQ(guest::ReadF32(v + view::kP0), 40.0f);
  EXPECT_EQ(guest::ReadF32(v + view::kNear), 0.1f);
  EXPECT_EQ(guest::ReadF32(v + view::kFar), 32768.0f);
  EXPECT_EQ(guest::ReadF32(v + view::kRight), 640.0f);
}

TEST_F(CameraSceneView, TheFollowRateAndTheSnapFlags) {
  MakeView();
  Set(r_ + kEye, {0, 20, 60});
  Apply();  // rate 0
  EXPECT_EQ(ViewEye(view_), (Point{0, 10, 40}));
  WriteFloats(r_ + kFollowRate, {0.25f});
  Apply();
  // A quarter of the way from (0, 10, 40) to (0, 20, 60): 10 + 0.25 x 10 = 12.5 and 40 + 0.25 x 20
  // = 45.
  EXPECT_EQ(ViewEye(view_), (Point{0, 12.5f, 45}));
  WriteFloats(r_ + kFollowRate, {0.0f});
  // With the rate back at 0 only the flag can move the view. It jumps to the goal and clears
  // itself, so the next change of eye has no effect.
  guest::Write32(r_ + kFlags, kSnapOnce);
  Apply();
  EXPECT_EQ(ViewEye(view_), (Point{0, 20, 60}));
  EXPECT_EQ(guest::Read32(r_ + kFlags), 0u);
  Set(r_ + kEye, {0, 30, 70});
  Apply();
  EXPECT_EQ(ViewEye(view_), (Point{0, 20, 60}));
  // Unlike kSnapOnce this flag survives being applied, so every new eye is reached at once.
  guest::Write32(r_ + kFlags, kSnapAlways);
  for (float z : {80.0f, 90.0f}) {
    Set(r_ + kEye, {0, 30, z});
    Apply();
    EXPECT_EQ(ViewEye(view_), (Point{0, 30, z}));
  }
  EXPECT_EQ(guest::Read32(r_ + kFlags), uint32_t{kSnapAlways});
  // The view matrix follows the nodes.
  const float dz = Translation(2);
  Set(r_ + kEye, {0, 30, 100});
  Apply();
  EXPECT_NE(Translation(2), dz);
}

TEST_F(CameraSceneView, TheShakeDecaysOnEveryFifthApplication) {
  MakeView();
  Apply();
  const float base[3] = {Translation(0), Translation(1), Translation(2)};
  Set(r_ + kShake, {1, 0, 0});
  // Starting from 4, the shake shows on the 5th, 10th and 15th applications and the matrix is back
  // at its base in between. Each time the shake is first multiplied by -0.8: 1 becomes -0.8, then
  // 0.64, then -0.512.
  guest::Write32(r_ + kShakeCounter, 4);
  std::vector<float> moves;
  for (int i = 1; i <= 15; ++i) {
    Apply();
    moves.push_back(Translation(0) - base[0]);
    EXPECT_EQ(Translation(1), base[1]);
  }
  const float s1 = -0.8f, s2 = s1 * -0.8f, s3 = s2 * -0.8f;
  // Adding and then subtracting base[0] repeats the float rounding that the measured differences
  // go through; a bare s1 could differ in the last bits.
  const std::vector<float> want = {0, 0, 0, 0, base[0] + s1 - base[0],
                                   0, 0, 0, 0, base[0] + s2 - base[0],
                                   0, 0, 0, 0, base[0] + s3 - base[0]};
  EXPECT_EQ(moves, want);
  EXPECT_EQ(Get(r_ + kShake), (Point{s3, 0, 0}));
}

TEST_F(CameraSceneView, CoincidingGoalsLiftTheEye) {
  MakeView();
  const uint32_t goal = Put({3, 4, 5});
  // Equal eye and target goals give no viewing direction, so the eye is raised by the 0.5 set in
  // SetUp, from 4 to 4.5. The rate of 1 reaches the goals in one call.
  CallCdecl(sub_0003D450, {view_, goal, goal, 0, 17294, guest::F(1.0f)});
  EXPECT_EQ(ViewEye(view_), (Point{3, 4.5f, 5}));
  EXPECT_EQ(ViewTarget(view_), (Point{3, 4, 5}));
  // The view holds half the angle passed in: 17294 / 2 = 8647 turn units, in degrees.
  EXPECT_EQ(guest::ReadF32(view_ + view::kP0), 8647 * (360.0f / 65536));
}

TEST_F(CameraSceneView, TheFieldOfViewFollowsTheGoalDistance) {
  MakeView();
  // Just past the limit of 100 a fixed angle applies. The formula would give 100 x 90 x 0.5 + 5000
  // = 9500, or 4750 when halved, not 9102.
  const uint32_t target = Put({0, 0, 0}), eye = Put({0, 0, 100.0001f});
  CallCdecl(sub_0003D690, {view_, eye, target, 0, 0, guest::F(1.0f)});
  EXPECT_EQ(guest::ReadF32(view_ + view::kP0), 9102 * (360.0f / 65536));
  // Nearer: trunc(100 (d - 10) 0.5 + 5000) turn units; at 30, 6000.
  Set(eye, {0, 0, 30});
  CallCdecl(sub_0003D690, {view_, eye, target, 0, 0, guest::F(1.0f)});
  // Half of 6000, as the view stores the half angle.
  EXPECT_EQ(guest::ReadF32(view_ + view::kP0), 3000 * (360.0f / 65536));
}

TEST_F(CameraSceneView, DepthOfTheFartherCombatant) {
  EXPECT_EQ(CallFloat(sub_0003E260, {0}), 5.0f);  // the image's value for no record
  ASSERT_NE(CallCdecl(sub_000284C0, {0}), 0u);    // and the view entry is made
  MakeView();
  // The record's follow rate is 0, so without the snap the view would keep its starting eye.
  guest::Write32(r_ + kFlags, kSnapOnce);
  Apply();  // the record's view: eye (0, 10, 50) looking at (0, 10, 0)
  const uint32_t a0 = Take(0x200), a1 = Take(0x200);
  // The 1 only marks the actor as having a model; no model is built at that address.
  for (uint32_t a : {a0, a1}) guest::Write32(a + kActorModel, 1);
  Set(a0 + kActorPosition, {0, 0, 0});
  Set(a1 + kActorPosition, {0, 0, 20});
  guest::Write32(r_ + kActors, a0);
  guest::Write32(r_ + kActors + 4, a1);
  const uint32_t p = Put({0, 5, 0}), q = Put({0, 5, 20}), out = Put({});
  CallCdecl(sub_000336C0, {view_ + view::kMatrix, p, out});
  const float z0 = Get(out).z;
  CallCdecl(sub_000336C0, {view_ + view::kMatrix, q, out});
  const float z1 = Get(out).z;
  // If the depths were equal, the checks below could not tell which combatant was chosen.
  ASSERT_NE(z0, z1);
  EXPECT_EQ(CallFloat(sub_0003E260, {r_}), std::max(z0, z1));
  guest::Write32(a0 + kActorState292, 0x80000000u);  // down: only the other counts
  EXPECT_EQ(CallFloat(sub_0003E260, {r_}), z1);
  // The first actor is brought back before the second is ruled out, so one always counts.
  guest::Write32(a0 + kActorState292, 0);
  guest::Write32(a1 + kActorState292, 0x80000000u);
  EXPECT_EQ(CallFloat(sub_0003E260, {r_}), z0);
}

}  // namespace
