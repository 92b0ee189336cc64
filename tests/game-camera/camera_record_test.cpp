// The record's initial and reset states, the present combatants, the camera
// frame and the direct moves of the free camera.
#include <gtest/gtest.h>

#include "game/camera/camera.h"
#include "game/maths/vector.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "tests/game-camera/camera_fixture.h"

GUEST_DECLARE(0003C3A0);
GUEST_DECLARE(0003BCB0);
GUEST_DECLARE(0003BCF0);
GUEST_DECLARE(0003BE00);
GUEST_DECLARE(0003BE70);
GUEST_DECLARE(0003C020);
GUEST_DECLARE(0003C0C0);
GUEST_DECLARE(0003C130);
GUEST_DECLARE(0003C250);

// The cross product stands in for itself here, counting its calls: the
// orbit takes the axis it tilts about from it.
int g_cross_calls = 0;
extern "C" void sub_00033900(X86Context& ctx, uint8_t* base) {
  ++g_cross_calls;
  __imp__sub_00033900(ctx, base);
}

namespace {

using namespace camera;
using camera_test::Point;
using CameraRecord = camera_test::CameraTest;

TEST_F(CameraRecord, InitialisationWritesTheListedFieldsOnly) {
  const uint32_t r = Take(512);
  guest::Fill(r, 0xAB, 512);
  EXPECT_EQ(CallCdecl(sub_0003C6D0, {r}), r);
  EXPECT_EQ(Get(r + kEye), (Point{0, 10, 50}));
  EXPECT_EQ(Get(r + kTarget), (Point{0, 10, 0}));
  EXPECT_EQ(Get(r + kSide), (Point{0, 0, 1}));
  EXPECT_EQ(Get(r + kShake), (Point{0, 0, 0}));
  EXPECT_EQ(Word(r + kFov), 17294);
  EXPECT_EQ(Word(r + kAttachNodeA), -1);
  EXPECT_EQ(Word(r + kAttachNodeB), -1);
  EXPECT_EQ(Word(r + kShakePeriod), 4);
  EXPECT_EQ(Word(r + kShakeCounter), 4);
  for (uint32_t at : {kDistanceScale, kDistanceScale2, kEyeHeightScale, kTargetHeightScale}) {
    EXPECT_EQ(guest::ReadF32(r + at), 1.0f) << at;
  }
  for (uint32_t at : {0u,  4u,  8u,  12u, 16u,  20u,  24u,  36u,  64u,  68u, 72u,
                      76u, 80u, 84u, 88u, 124u, 128u, 132u, 136u, 140u, 144u}) {
    EXPECT_EQ(guest::Read32(r + at), 0u) << at;
  }
  // The path fields keep what the storage held.
  EXPECT_EQ(guest::Read32(r + kEyePathStart), 0xABABABABu);
  EXPECT_EQ(guest::Read32(r + kEyeFrom), 0xABABABABu);
  EXPECT_EQ(guest::Read32(r + kAttachMatrix), 0xABABABABu);
}

TEST_F(CameraRecord, ResetStartsTheModeAndKeepsPointsPathsRateAndFov) {
  const uint32_t r = NewRecord();
  guest::Write32(r + kUpdateCount, 7);
  guest::Write32(r + kPathFlags, 0x33);
  WriteFloats(r + kFollowRate, {0.25f});
  guest::Write32(r + kFov, 9000);
  guest::Write32(r + kRoll, 5);
  guest::Write32(r + kOrbitAngle, 6);
  guest::Write32(r + kOrbitStep, 7);
  WriteFloats(r + kDistanceScale, {3, 3, 3, 3});
  Set(r + kEye, {1, 2, 3});
  const auto before = Bytes(r, 512);
  CallCdecl(sub_0003C3A0, {r, 3});
  EXPECT_EQ(Word(r + kMode), 3);
  EXPECT_EQ(Word(r + kUpdateCount), 0);
  auto after = Bytes(r, 512);
  for (uint32_t at = kMode; at < kUpdateCount + 4; ++at) after[at] = before[at];
  for (uint32_t at = kDistanceScale; at < kOrbitStep + 4; ++at) after[at] = before[at];
  EXPECT_EQ(after, before);  // nothing else changed
  EXPECT_EQ(guest::ReadF32(r + kEyeHeightScale), 1.0f);
  EXPECT_EQ(Word(r + kRoll), 0);
  EXPECT_EQ(Word(r + kOrbitStep), 0);
}

TEST_F(CameraRecord, PresentCombatantsInTableOrder) {
  const uint32_t r = NewRecord(), a = Take(64), b = Take(64), absent = Take(64);
  guest::Write8(a, 1);
  guest::Write8(b, 1);
  guest::Write32(kActorTable + 0, a);
  guest::Write32(kActorTable + 4, absent);  // bit 0 clear: not present
  guest::Write32(kActorTable + 12, b);
  guest::Write32(r + kActors + 8, 0x1234);
  CallCdecl(sub_0003BCB0, {r});
  EXPECT_EQ(Word(r + kActorCount), 2);
  EXPECT_EQ(guest::Read32(r + kActors), a);
  EXPECT_EQ(guest::Read32(r + kActors + 4), b);
  EXPECT_EQ(guest::Read32(r + kActors + 8), 0x1234u);
  for (int port = 0; port < 4; ++port) guest::Write32(kActorTable + 4 * port, 0);
  CallCdecl(sub_0003BCB0, {r});
  EXPECT_EQ(Word(r + kActorCount), 0);
  EXPECT_EQ(guest::Read32(r + kActors), a);
}

TEST_F(CameraRecord, UpAndRightVectors) {
  const uint32_t r = NewRecord(), out = Put({});
  CallCdecl(sub_0003BCF0, {r, out});
  EXPECT_EQ(Get(out), (Point{0, 1, 0}));
  CallCdecl(sub_0003BE00, {r, out});  // up x view
  EXPECT_EQ(Get(out), (Point{-1, 0, 0}));
  // Looking straight down: the near-vertical branch gives x, turned about the
  // view by the roll, which is handed over as radians.
  Set(r + kEye, {0, 10, 0});
  Set(r + kTarget, {0, 0, 0});
  CallCdecl(sub_0003BCF0, {r, out});
  EXPECT_EQ(Get(out), (Point{1, 0, 0}));
  guest::Write32(r + kRoll, 3);
  CallCdecl(sub_0003BCF0, {r, out});
  const Point up = Get(out);
  EXPECT_NEAR(up.x, std::cos(3.0f), 1e-6);
  EXPECT_NEAR(up.y, 0.0f, 1e-6);
  EXPECT_NEAR(up.z, -std::sin(3.0f), 1e-6);
}

TEST_F(CameraRecord, OrbitKeepsTheDistanceAndStopsAtTheElevationLimit) {
  const uint32_t r = NewRecord();
  g_cross_calls = 0;
  CallCdecl(sub_0003BE70, {r, guest::F(45.0f), guest::F(0)});  // 90 degrees of yaw
  const Point eye = Get(r + kEye);
  EXPECT_NEAR(camera_test::Distance(eye, Get(r + kTarget)), 50.0f, 1e-4);
  EXPECT_NEAR(eye.x, 50.0f, 1e-3);
  EXPECT_NEAR(eye.z, 0.0f, 1e-3);
  CallCdecl(sub_0003BE70, {r, guest::F(0), guest::F(1000.0f)});
  const Point t = Get(r + kTarget), e = Get(r + kEye);
  // The view direction ends 170 degrees from world up: the eye above the target.
  const float elevation =
      std::acos((t.y - e.y) / camera_test::Distance(e, t)) * 180 / camera_test::kPi;
  EXPECT_NEAR(elevation, 170.0f, 1e-3);
  EXPECT_NEAR(camera_test::Distance(e, t), 50.0f, 1e-3);
  // Each orbit's tilt axis, up x the view direction, came from the vector
  // routine.
  EXPECT_EQ(g_cross_calls, 2);
}

TEST_F(CameraRecord, DollyAndFieldOfView) {
  const uint32_t r = NewRecord();
  CallCdecl(sub_0003C020, {r, 0, guest::F(5.0f)});  // w = 50 (1 - 5 x 0.1)
  EXPECT_EQ(Get(r + kEye), (Point{0, 10, 25}));
  CallCdecl(sub_0003C0C0, {r, 0, guest::F(1.0f)});  // k = trunc(65536 / 360) = 182
  EXPECT_EQ(Word(r + kFov), 17294 + 364);
  for (int i = 0; i < 400; ++i) CallCdecl(sub_0003C0C0, {r, 0, guest::F(10.0f)});
  EXPECT_EQ(Word(r + kFov), kFovMax);
  for (int i = 0; i < 400; ++i) CallCdecl(sub_0003C0C0, {r, 0, guest::F(-10.0f)});
  EXPECT_EQ(Word(r + kFov), kFovMin);
  // k = about 1.82e9: twice that wraps past 2^31, so a huge widening
  // narrows to the least field of view and a huge narrowing widens to the
  // most.
  const struct {
    float amount;
    int32_t fov;
  } huge[] = {{1e7f, kFovMin}, {-1e7f, kFovMax}};
  for (const auto& c : huge) {
    guest::Write32(r + kFov, 9000);
    CallCdecl(sub_0003C0C0, {r, 0, guest::F(c.amount)});
    EXPECT_EQ(Word(r + kFov), c.fov) << c.amount;
  }
}

TEST_F(CameraRecord, PanMovesEyeAndTargetTogether) {
  const uint32_t r = NewRecord();
  CallCdecl(sub_0003C130, {r, guest::F(1.0f), guest::F(0)});
  const Point e = Get(r + kEye), t = Get(r + kTarget);
  // The right vector (-1, 0, 0) scaled by -dx c, c = d tan(fov / 4) x pan step.
  EXPECT_NEAR(e.x, 50 * std::tan(8647 * 360.0f / 65536 / 2 * camera_test::kPi / 180) * 0.01f, 1e-5);
  EXPECT_EQ(e.x, t.x);
  EXPECT_EQ(e.y, 10.0f);
  EXPECT_EQ(t.z, 0.0f);
}

TEST_F(CameraRecord, CoincidingEyeAndTargetChangeNothing) {
  const uint32_t r = NewRecord(), out = Put({7, 7, 7});
  Set(r + kEye, {1, 2, 3});
  Set(r + kTarget, {1, 2, 3});
  const auto before = Bytes(r, 512);
  CallCdecl(sub_0003BCF0, {r, out});
  CallCdecl(sub_0003BE00, {r, out});
  EXPECT_EQ(Get(out), (Point{7, 7, 7}));
  CallCdecl(sub_0003BE70, {r, guest::F(3), guest::F(4)});
  CallCdecl(sub_0003C020, {r, 0, guest::F(2)});
  CallCdecl(sub_0003C130, {r, guest::F(1), guest::F(1)});
  EXPECT_EQ(Bytes(r, 512), before);
}

TEST_F(CameraRecord, FreeCameraAtRestChangesNothing) {
  // Every amount handed on equals the image's zero: sticks 0.25, triggers
  // 0.75 - 0.5, pan c = 0.5 - half and d = 0 + half with half = 0.25.
  WriteFloats(kZero, {0.25f});
  WriteFloats(kHalf, {0.25f});
  for (uint32_t port : {0u, 1u}) {
    WriteFloats(kPadStates + 64 * port + 12, {0.25f, 0.25f, 0.5f, 0.75f});
    guest::Write8(kPadStates + 64 * port + 36, 0x0B);
  }
  for (uint32_t flags : {0u, uint32_t{kPadCamera}}) {
    const uint32_t r = NewRecord();
    guest::Write32(r + kFlags, flags);
    const auto before = Bytes(r, 512);
    CallCdecl(sub_0003C250, {r, 0});
    EXPECT_EQ(Bytes(r, 512), before) << flags;
  }
  // Port 1 alone moves the field of view while the pad camera is off.
  WriteFloats(kZero, {0.0f});
  for (uint32_t port : {0u, 1u}) {
    WriteFloats(kPadStates + 64 * port + 12, {0, 0, 0, 0});
    guest::Write8(kPadStates + 64 * port + 36, 0);
  }
  const uint32_t r = NewRecord();
  WriteFloats(kPadStates + 64 + 12, {0, 2.0f});
  CallCdecl(sub_0003C250, {r, 0});
  EXPECT_EQ(Word(r + kFov), 17294 + 4 * 182);
  EXPECT_EQ(Get(r + kEye), (Point{0, 10, 50}));
}

}  // namespace

namespace {

using CameraTransition = camera_test::CameraTest;

TEST_F(CameraTransition, TheRateComesFromTheFrameCount) {
  CallCdecl(sub_0007BE30);  // an empty task ring
  WriteFloats(kDistanceUnits, {0.5f});
  struct Case {
    int32_t frames, mode;
    uint32_t direction;
    float forward, backward;
  } cases[] = {{1000, -1, 2, 0, 16 * 0.5f},
               {1000, 0, 1, 333 * 0.5f, 0},
               {2, 0, 1, 0, 0},
               {-7, 0, 1, -2 * 0.5f, 0},
               {96, -5, 2, 0, 2 * 0.5f}};
  for (const Case& c : cases) {
    WriteFloats(0x9C0AA0, {9, 9, 9});
    EXPECT_EQ(CallCdecl(sub_0003DA50, {uint32_t(c.frames), uint32_t(c.mode)}), 0xFFFFFFFFu);
    EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 2u);
    EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), c.direction) << c.frames;
    EXPECT_EQ(guest::ReadF32(0x9C0AA0), c.forward) << c.frames;
    EXPECT_EQ(guest::ReadF32(0x9C0AA4), c.backward) << c.frames;
    EXPECT_EQ(guest::ReadF32(0x9C0AA8), 0.0f);
  }
}

}  // namespace
