// The viewer's free camera: creation, the mode buttons, the steering modes,
// the blend towards the wanted view and the state print.
#include "tests/game-mode-nine/camera_fixture.h"

// The camera record's own orbit and dolly, called directly by the test that compares them with the
// viewer's versions.
GUEST_DECLARE(0003BE70);
GUEST_DECLARE(0003C020);

namespace mode_nine_test {
namespace {

TEST_F(CameraTest, CreationCopiesTheConfiguredView) {
  MakeCamera();
  EXPECT_EQ(guest::Read32(entry_ + kEntryLayers), 0x40100401u);
  EXPECT_EQ(guest::Read32(entry_ + 48), 0x8C180u);
  // These are the wanted eye and target in the camera block. The view block has its own pair,
  // which the frames move towards these.
  const P eye = Point(cam_ + cam::kEye), target = Point(cam_ + cam::kTarget);
  EXPECT_EQ(eye.z, 40.0f);
  EXPECT_EQ(eye.y, 10.0f);
  EXPECT_EQ(target.z, 0.0f);
  EXPECT_EQ(guest::ReadF32(cam_ + cam::kFov), 25.0f);
  EXPECT_EQ(guest::ReadF32(cam_ + cam::kBlend), 0.1f);
  EXPECT_EQ(S16(cam_ + cam::kMode), 0);
}

TEST_F(CameraTest, ModeButtonsStepAndWrap) {
  MakeCamera();
  struct Case {
    uint32_t argument;
    int16_t start;
    uint8_t buttons;
    // Button 4 steps down and 8 steps up through modes 0 to 6, wrapping at both ends, and 12
    // presses both and cancels out. Viewer argument 3 still allows stepping, while 4 leaves the
    // mode alone.
    int16_t expected;
  } const cases[] = {{0, 0, 4, 6}, {0, 6, 8, 0}, {1, 2, 12, 2}, {3, 2, 8, 3}, {4, 2, 8, 2}};
  for (const Case& c : cases) {
    guest::Write32(kViewerArgument, c.argument);
    guest::Write16(cam_ + cam::kMode, static_cast<uint16_t>(c.start));
    guest::Write8(kPortButtons, c.buttons);
    Frame();
    EXPECT_EQ(S16(cam_ + cam::kMode), c.expected) << "from " << c.start;
  }
}

TEST_F(CameraTest, ModeZeroOnlyBlendsAndPrintsNothing) {
  MakeCamera();
  SetPoint(cam_ + cam::kEye, {10.0f, 10.0f, 40.0f});
  guest::WriteF32(cam_ + cam::kFov, 35.0f);
  // A deflected stick, to show that mode 0 does not steer.
  Stick(1.0f, 1.0f);
  Frame();
  // One frame covers a tenth of the gap: the eye goes from 0 towards 10 and reaches 1, the field
  // of view from 25 towards 35 and reaches 26.
  EXPECT_FLOAT_EQ(ViewEye(view_).x, 1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(view_ + view::kP0), 26.0f);
  EXPECT_EQ(Point(cam_ + cam::kEye).x, 10.0f) << "the wanted values stay";
  EXPECT_THAT(Lines(), testing::IsEmpty());
}

TEST_F(CameraTest, TheBlendNeverLandsOnItsTarget) {
  MakeCamera();
  SetPoint(cam_ + cam::kTarget, {1.0f, 10.0f, 0.0f});
  // After 400 frames of a tenth each, the exact gap would be far too small for a float near 1.0 to
  // show. The stored value nevertheless stops just short, so code must not wait for the view to
  // equal the wanted one.
  for (int i = 0; i < 400; ++i) Frame();
  const float x = ViewTarget(view_).x;
  EXPECT_NE(x, 1.0f);
  EXPECT_NEAR(x, 1.0f, 1e-5f);
}

TEST_F(CameraTest, FieldOfViewStepsStoreTheFixedBoundsPastTheThresholds) {
  MakeCamera();
  struct Case {
    // Half the step is subtracted, so 2 takes 10 to 9. A step of 20 would reach 0, below the
    // threshold of 5, and the stored value is then 3, not 5. At the other end the threshold is 150
    // and the result 160.
    float start, step, expected;
  } const cases[] = {
      {10.0f, 2.0f, 9.0f}, {10.0f, 20.0f, 3.0f}, {10.0f, -300.0f, 160.0f}, {10.0f, 0.0f, 10.0f}};
  for (const Case& c : cases) {
    guest::WriteF32(cam_ + cam::kFov, c.start);
    CallCdecl(sub_0008C030, {guest::F(1.0f), guest::F(c.step)}, {.ecx = cam_});
    EXPECT_EQ(guest::ReadF32(cam_ + cam::kFov), c.expected) << "step " << c.step;
  }
}

TEST_F(CameraTest, ResetModeActsOnAnyDeflection) {
  MakeCamera();
  guest::Write16(cam_ + cam::kMode, 6);
  SetPoint(cam_ + cam::kEye, {5.0f, 5.0f, 5.0f});
  guest::WriteF32(cam_ + cam::kRoll, 7.0f);
  // A centred stick must leave the eye where it is. Below, -0.01 on one axis is already enough, so
  // there is no dead zone.
  Stick(0.0f, 0.0f);
  Frame();
  EXPECT_EQ(Point(cam_ + cam::kEye).x, 5.0f);
  Stick(0.0f, -0.01f);
  Frame();
  EXPECT_EQ(Point(cam_ + cam::kEye).x, 0.0f);
  EXPECT_EQ(Point(cam_ + cam::kEye).z, 40.0f);
  // The reset has its own field of view, 40, not the 25 that the camera is created with.
  EXPECT_EQ(guest::ReadF32(cam_ + cam::kFov), 40.0f);
  EXPECT_EQ(guest::ReadF32(cam_ + cam::kRoll), 0.0f);
}

TEST_F(CameraTest, RollModeTurnsByTheStick) {
  MakeCamera();
  guest::Write16(cam_ + cam::kMode, 5);
  Stick(2.0f, 0.0f);
  Frame();
  // Stick 2.0 times the roll step of 0.25, with the sign turned round.
  EXPECT_EQ(guest::ReadF32(cam_ + cam::kRoll), -0.5f);
}

// The orbit and the dolly are the camera record's own moves on the
// viewer's points: the same inputs give the same eye.
TEST_F(CameraTest, OrbitAndDollyAgreeWithTheRecordsMoves) {
  MakeCamera();
  const uint32_t record = Alloc(404);
  const P eye{3.0f, 12.0f, 30.0f}, target{1.0f, 9.0f, -2.0f};
  SetPoint(cam_ + cam::kEye, eye);
  SetPoint(cam_ + cam::kTarget, target);
  SetPoint(record + camera::kEye, eye);
  SetPoint(record + camera::kTarget, target);
  // The viewer's routines take the camera in ecx, the record's take theirs as the first stack
  // argument. The dolly runs on the points the orbit left, so a difference in either move shows in
  // the final eye.
  CallCdecl(sub_0008BE00, {guest::F(0.7f), guest::F(-0.3f)}, {.ecx = cam_});
  CallCdecl(sub_0003BE70, {record, guest::F(0.7f), guest::F(-0.3f)});
  CallCdecl(sub_0008BFA0, {0, guest::F(0.4f)}, {.ecx = cam_});
  CallCdecl(sub_0003C020, {record, 0, guest::F(0.4f)});
  const P a = Point(cam_ + cam::kEye), b = Point(record + camera::kEye);
  // Compared exactly, without a tolerance. The last check makes sure that the eye moved, since two
  // routines doing nothing would agree as well.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_NE(a.z, eye.z);
}

// The up vector comes from its own routine by address: here world up.
TEST_F(CameraTest, PanMovesEyeAndTargetAcrossTheView) {
  MakeCamera();
  SetPoint(cam_ + cam::kEye, {0.0f, 0.0f, 10.0f});
  SetPoint(cam_ + cam::kTarget, {0.0f, 0.0f, 0.0f});
  // Half of 90 degrees has a tangent of 1, which leaves just distance times 0.01 as the step.
  guest::WriteF32(cam_ + cam::kFov, 90.0f);
  CallCdecl(sub_0008C080, {guest::F(0.0f), guest::F(1.0f)}, {.eax = cam_});
  // s = tan(45 degrees) * 10 * 0.01: the up step.
  EXPECT_NEAR(Point(cam_ + cam::kTarget).y, 0.1f, 1e-6f);
  EXPECT_NEAR(Point(cam_ + cam::kEye).y, 0.1f, 1e-6f);
  // Eye and target shift together across the view, so the distance between them is unchanged.
  EXPECT_EQ(Point(cam_ + cam::kEye).z, 10.0f);
  CallCdecl(sub_0008C080, {guest::F(1.0f), guest::F(0.0f)}, {.eax = cam_});
  // right = up x view = (0,1,0) x (0,0,-1) = (-1,0,0), scaled by -s.
  EXPECT_NEAR(Point(cam_ + cam::kTarget).x, 0.1f, 1e-6f);
}

TEST_F(CameraTest, SteeringModesPrintTheirNameAndTheState) {
  const char* names[] = {"ORBIT", "PAN", "MOVE", "FOV", "ROLL", "RESET"};
  const uint32_t texts[] = {0x1486B8, 0x1486A4, 0x148694, 0x148684, 0x148674, 0x148664};
  // The strings are put at the addresses the print reads, so the expected lines depend on the
  // test's own words and formats.
  for (int i = 0; i < 6; ++i) WriteString(texts[i], names[i]);
  WriteString(0x148660, "EYE");
  WriteString(0x14865C, "AT");
  WriteString(0x14861C, "%.1f %.1f %.1f");
  WriteString(0x148648, "LENS %.1f %.1f");
  WriteString(0x148634, "ANG %.1f %.1f");
  MakeCamera();
  // Names start at mode 1, so mode 2 prints the second one, PAN.
  guest::Write16(cam_ + cam::kMode, 2);
  Frame();
  EXPECT_THAT(Lines(), testing::ElementsAre("PAN", "EYE", "0.0 10.0 40.0", "AT", "0.0 10.0 0.0",
                                            "LENS 25.0 0.0", "ANG -0.0 -16384.0"));
}

}  // namespace
}  // namespace mode_nine_test
