// The viewer camera's set-up and per-frame update, and its draw handlers'
// call sequences.
#include <cmath>
#include <numbers>

#include "game/effects/effect_system.h"
#include "game/render_device/camera_view.h"
#include "tests/game-viewer/viewer_fixture.h"
#include "tests/harness/stand_ins.h"

namespace viewer_test {
namespace {

using testing::ElementsAre;

constexpr uint32_t kView = 0x7770;
// Kept as a float because the same value goes into guest memory, so the expected positions below
// are worked out with the same rounding of pi / 180.
constexpr float kRadians = static_cast<float>(std::numbers::pi / 180);

class Camera : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // The expected values in the tests rest on these constants: distances end at 0.1 and 1000,
    // inputs within 0.2 of zero are ignored, and an angle beyond 180 or -180 moves by 360. They
    // must be in place before the set-up runs below.
    WriteFloats(0x13FC68, {0.0f});
    guest::WriteF64(0x148A38, 2.0);  // response exponent
    WriteFloats(0x141254, {1000.0f});
    WriteFloats(0x1419DC, {0.1f});
    WriteFloats(0x141AA0, {0.2f});
    WriteFloats(0x148A34, {-0.2f});
    WriteFloats(0x148A30, {-180.0f});
    WriteFloats(0x147BD8, {180.0f});
    WriteFloats(0x144734, {360.0f});
    WriteFloats(0x13FD04, {kRadians});
    WriteFloats(0x140BE8, {4.0f});
    guest::WriteF64(0x148B00, 0.0);
    guest::WriteF64(0x140960, std::numbers::pi / 2);
    WriteString(kCameraName, "camera");
    // The answer in eax becomes the entry's release value and the first argument of the later view
    // calls, so 7770 in a recorded call shows that this view was passed on.
    harness::StandIn(0x13600, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "view for", 1));
      ctx.eax = kView;
      guest::Return(ctx);
    });
    // Records the view and the address of the vector, not its contents. The coordinates are
    // therefore checked separately, by reading the record.
    harness::StandIn(0x13360, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "eye", 2));
      guest::Return(ctx);
    });
    harness::StandIn(0x13340, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "target", 2));
      guest::Return(ctx);
    });
    harness::StandIn(0x2B0B0, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "hold", 1));
      guest::Return(ctx);
    });
    // The menu has to be started first, because the camera set-up adds its home item to it and an
    // add without a menu entry fails.
    CallCdecl(sub_000A0390);
    CallCdecl(sub_0009EF70);
    const std::vector<uint32_t> list = List(kCameraList);
    EXPECT_EQ(list.size(), 2u);
    // The list holds the camera first and the overlay second. The record the tests edit hangs off
    // the first one.
    entry_ = list.at(0);
    camera_ = guest::Read32(entry_ + kEntryData);
  }

  float F(uint32_t offset) const { return guest::ReadF32(camera_ + offset); }
  void Set(uint32_t offset, float v) const { guest::WriteF32(camera_ + offset, v); }
  std::vector<float> Point(uint32_t offset) const {
    return {F(offset), F(offset + 4), F(offset + 8)};
  }
  static void Inputs(float yaw, float pitch, float up, float down, uint32_t held) {
    guest::WriteF32(kPadYawInput, yaw);
    guest::WriteF32(kPadPitchInput, pitch);
    guest::WriteF32(kPadDistanceUp, up);
    guest::WriteF32(kPadDistanceDown, down);
    guest::Write32(kPadHeld, held);
  }
  // Clears the recorded calls first, so the list afterwards holds one frame only. Runs the update
  // directly instead of through the menu item that also points at it.
  void Update() {
    Calls().clear();
    CallCdecl(sub_0009E5E0, {entry_});
  }

  uint32_t entry_ = 0, camera_ = 0;
};

// Compares element by element with an absolute tolerance of 1e-4, for results that went through
// float sines and cosines. It walks the expected values, so the actual vector must have at least
// as many elements.
MATCHER_P(Near, expected, "") {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::fabs(arg[i] - expected[i]) > 1e-4) return false;
  }
  return true;
}

TEST_F(Camera, SetupMakesTheEntriesTheRecordTheHomeItemAndHandsTheViewOver) {
  const Entry e{entry_};
  EXPECT_EQ(e.cleanup_flag(), 4);
  EXPECT_EQ(e.cleanup_handler(), kHeapRelease);
  EXPECT_EQ(e.release_value(), kView);
  EXPECT_EQ(e.layer(), game::entries::TopLayer());
  EXPECT_EQ(e.order_handler(), 0x9E910u);
  EXPECT_EQ(guest::Read32(entry_ + 32), 0x40107C00u);
  EXPECT_EQ(guest::Read32(entry_ + 36), 0u);
  const Entry overlay{List(kCameraList)[1]};
  EXPECT_EQ(overlay.id(), kCameraEntryId);
  EXPECT_EQ(overlay.layer(), 12);
  EXPECT_EQ(overlay.order_handler(), 0x9E950u);

  EXPECT_EQ(F(kCamPitch), 0.0f);
  EXPECT_EQ(F(kCamYaw), 90.0f);
  EXPECT_EQ(F(kCamDistance), 30.0f);
  EXPECT_THAT(Point(kCamEye), ElementsAre(0.0f, 0.0f, 0.0f));
  // The target lies one distance from the eye along yaw and pitch: with yaw 90, pitch 0 and
  // distance 30 that is (30 * cos 90, 30 * sin 0, 30 * sin 90), or (0, 0, 30). The float cosine of
  // 90 degrees is not exactly zero, hence Near.
  EXPECT_THAT(Point(kCamTarget), Near(std::vector<float>{0, 0, 30}));
  const std::string eye = Hex(camera_ + kCamEye), target = Hex(camera_ + kCamTarget);
  EXPECT_THAT(Calls(), ElementsAre("view for(96078C)", "eye(7770," + eye + ")",
                                   "target(7770," + target + ")", "hold(7770)"));

  // The home item of the menu, updating with the camera entry.
  const uint32_t head = guest::Read32(CallCdecl(sub_00028490, {kMenuEntryId, kMenuList}) + 44);
  // Two reads are needed: the sentinel's next link is the oldest item's link, and the first word
  // of a link points at its item.
  const uint32_t item = guest::Read32(guest::Read32(head + kHeadSentinel + kLinkNext));
  EXPECT_EQ(guest::Read32(item + kItemFlags), kHomeItem);
  EXPECT_EQ(guest::Read32(item + kItemData), entry_);
  EXPECT_EQ(guest::Read32(item + kItemUpdate), 0x9E5E0u);
}

TEST_F(Camera, WithoutInputEyeAndTargetStayAndAreReapplied) {
  Inputs(0, 0, 0, 0, 0);
  // Taken before the update, which computes the target again from eye, angles and distance and
  // must arrive at the same point.
  const std::vector<float> target = Point(kCamTarget);
  Update();
  EXPECT_EQ(F(kCamYaw), 90.0f);
  EXPECT_EQ(F(kCamPitch), 0.0f);
  EXPECT_EQ(F(kCamDistance), 30.0f);
  EXPECT_THAT(Point(kCamEye), ElementsAre(0.0f, 0.0f, 0.0f));
  EXPECT_THAT(Point(kCamTarget), Near(target));
  EXPECT_THAT(Calls(),
              ElementsAre("eye(7770," + Hex(camera_ + kCamEye) + ")",
                          "target(7770," + Hex(camera_ + kCamTarget) + ")", "cursor(14,24)"));
}

TEST_F(Camera, DistanceFollowsTheCurvedInputsAndIsBounded) {
  struct Case {
    float start, up, down;
    uint32_t held;
    float expected;
  };
  const Case cases[] = {
      {30, 0.5f, 0, 0, 30.5f},             // 2 * 0.5^2
      {30, 0, 0.5f, 0, 29.5f},             //
      {30, 0.5f, 0.5f, 0, 30.0f},          // equal inputs cancel
      {30, 0.5f, 0, kHeldReverse, 29.5f},  // reversed
      {30, 0.5f, 0, kHeldFast, 32.0f},     // four times the step
      {30, 0.5f, 0, kHeldFast | kHeldReverse, 28.0f},
      {999.9f, 1.0f, 0, 0, 1000.0f},  // above the upper test
      {0.3f, 0, 0.5f, 0, 0.1f},       // below the lower test
      {1000.0f, 0, 0, 0, 1000.0f},    // on a bound stays
  };
  for (const Case& c : cases) {
    Set(kCamDistance, c.start);
    Inputs(0, 0, c.up, c.down, c.held);
    Update();
    EXPECT_EQ(F(kCamDistance), c.expected) << c.start << " " << c.up << " " << c.down;
  }
}

// A positive yaw input lowers the yaw while a positive pitch input raises the pitch; reverse flips
// both.
TEST_F(Camera, ReverseTurnsEveryInputAroundAndOrbitsInTheSameFrame) {
  struct Case {
    float yaw_input, pitch_input;
    uint32_t held;
    float yaw, pitch;
  };
  const Case cases[] = {
      {0.5f, 0, 0, 89.5f, 0},
      {-0.5f, 0, 0, 90.5f, 0},
      {0, 0.5f, 0, 90, 0.5f},
      {0, -0.5f, 0, 90, -0.5f},
      {0.1f, 0.1f, 0, 90, 0},  // inside the dead zones
      {0.5f, 0.5f, kHeldReverse, 90.5f, -0.5f},
  };
  for (const Case& c : cases) {
    // The record keeps its angles between frames, so each case starts again from yaw 90 and pitch
    // 0.
    Set(kCamYaw, 90);
    Set(kCamPitch, 0);
    Inputs(c.yaw_input, c.pitch_input, 0, 0, c.held);
    Update();
    EXPECT_EQ(F(kCamYaw), c.yaw) << c.yaw_input << " " << c.held;
    EXPECT_EQ(F(kCamPitch), c.pitch) << c.pitch_input << " " << c.held;
  }

  // Free look moved the target away from the fixed eye; the orbit moves the
  // eye around the fixed target, offset by half a turn.
  WriteFloats(camera_ + kCamEye, {1, 2, 3});
  WriteFloats(camera_ + kCamTarget, {4, 5, 6});
  Set(kCamYaw, 30);
  Set(kCamPitch, 10);
  Inputs(0, 0, 0, 0, kHeldReverse);
  Update();
  // Yaw, pitch, half a turn and the distance, which is still 30 because no case above gave a
  // distance input. With these numbers the eye lands near (-21.59, -0.21, -8.77).
  const double k = kRadians, y = 30, p = 10, h = 180, d = 30;
  EXPECT_THAT(Point(kCamTarget), ElementsAre(4.0f, 5.0f, 6.0f));
  EXPECT_THAT(Point(kCamEye),
              Near(std::vector<float>{
                  static_cast<float>(4 + d * std::cos(k * p) * std::cos(k * (y + h))),
                  static_cast<float>(5 + d * std::sin(k * (p + h))),
                  static_cast<float>(6 + d * std::cos(k * p) * std::sin(k * (y + h)))}));
  // With reverse released the eye stays and the target is computed from it. The two offsets are
  // opposite, so the target comes back to about (4, 5, 6): for x, -21.59 + 25.59.
  Inputs(0, 0, 0, 0, 0);
  Update();
  EXPECT_THAT(Point(kCamTarget),
              Near(std::vector<float>{
                  static_cast<float>(4 + d * std::cos(k * p) * std::cos(k * (y + h)) +
                                     d * std::cos(k * y) * std::cos(k * p)),
                  static_cast<float>(5 + d * std::sin(k * (p + h)) + d * std::sin(k * p)),
                  static_cast<float>(6 + d * std::cos(k * p) * std::sin(k * (y + h)) +
                                     d * std::sin(k * y) * std::cos(k * p))}));
}

// One update adds or subtracts 360 at most once per angle, so 1000 needs three frames: 640, 280,
// -80. The fourth frame leaves -80 alone because it already lies between -180 and 180.
TEST_F(Camera, AnAngleFarOutsideIsWrappedOnePeriodAFrame) {
  Set(kCamYaw, 1000);
  Set(kCamPitch, -1000);
  Inputs(0, 0, 0, 0, 0);
  Update();
  EXPECT_EQ(F(kCamYaw), 640.0f);
  EXPECT_EQ(F(kCamPitch), -640.0f);
  Update();
  EXPECT_EQ(F(kCamYaw), 280.0f);
  EXPECT_EQ(F(kCamPitch), -280.0f);
  Update();
  EXPECT_EQ(F(kCamYaw), -80.0f);
  EXPECT_EQ(F(kCamPitch), 80.0f);
  Update();
  EXPECT_EQ(F(kCamYaw), -80.0f);
}

TEST_F(Camera, DestroyingTheEntryFreesTheRecord) {
  Calls().clear();
  CallCdecl(sub_00028000, {entry_});
  // The entry's clean-up handler is the heap release and receives the record's address. Other
  // calls may be recorded too, so only this one is looked for.
  EXPECT_THAT(Calls(), testing::Contains("heap release(" + Hex(camera_) + ")"));
}

}  // namespace
}  // namespace viewer_test
