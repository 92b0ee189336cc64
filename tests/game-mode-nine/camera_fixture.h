// The viewer's camera on the real entry lists and CameraView accessors over
// a view block of plain guest memory, with the camera constants of the game
// image written as test values.
#pragma once

#include <cmath>

#include "game/camera/camera_record.h"
#include "game/render_device/camera_view.h"
#include "tests/game-mode-nine/mode_nine_fixture.h"

namespace mode_nine_test {

namespace view = game::render_device::view;

class CameraTest : public ModeNineTest {
 protected:
  static constexpr float kPi = 3.14159265f;

  void SetUp() override {
    ModeNineTest::SetUp();
    s_next = Scratch() + 0xC0000;
    WriteFloats(camera::kZero, {0.0f});
    WriteFloats(camera::kUnit, {1.0f});
    WriteFloats(camera::kHalf, {0.5f});
    WriteFloats(camera::kRadiansPerUnit, {kPi / 180});
    guest::WriteF64(0x13FD38, 1.0);
    guest::WriteF64(0x13FD30, 1e-3);
    WriteFloats(0x140AA0, {180 / kPi});
    WriteFloats(0x140BE4, {2.0f});
    WriteFloats(0x1419D8, {170.0f});
    WriteFloats(0x1419DC, {0.1f});
    WriteFloats(0x1419E4, {0.01f});
    WriteFloats(0x140BDC, {5.0f});    // lowest field of view kept
    WriteFloats(0x14840C, {150.0f});  // highest field of view kept
    WriteFloats(0x1419EC, {0.25f});   // roll step
    WriteFloats(0x14125C, {90.0f});   // elevation offset
    WriteFloats(0x1419E8, {1.0f});
    WriteFloats(0x13FD08, {0});
    guest::WriteF64(0x13FD08, 1e-6);
  }

 public:
  // A view block, its eye and target objects after it.
  static uint32_t NewView() {
    const uint32_t v = s_next;
    s_next += 0x200;
    guest::Fill(v, 0, 0x200);
    guest::Write32(v + view::kEye, v + 0x100);
    guest::Write32(v + view::kTarget, v + 0x140);
    return v;
  }
  static uint32_t InverseRecord() {
    const uint32_t r = Scratch() + 0xBF000;
    WriteFloats(r + 32, {0.0f});
    WriteFloats(r + 40, {1.0f});
    return r;
  }

 protected:
  struct P {
    float x, y, z;
  };
  static P Point(uint32_t at) {
    return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
  }
  static void SetPoint(uint32_t at, P p) { WriteFloats(at, {p.x, p.y, p.z}); }
  static P ViewEye(uint32_t v) { return Point(guest::Read32(v + view::kEye) + 12); }
  static P ViewTarget(uint32_t v) { return Point(guest::Read32(v + view::kTarget) + 12); }

  // The camera entry and its blocks.
  void MakeCamera() {
    CallCdecl(sub_0008D790);
    entry_ = CallCdecl(sub_000284C0, {kCameraId});
    ASSERT_NE(entry_, 0u);
    cam_ = guest::Read32(entry_ + kEntryData);
    view_ = guest::Read32(entry_ + kEntryObject);
  }
  void Frame() { CallCdecl(sub_0008D340, {entry_}); }
  static void Stick(float x, float y) { WriteFloats(kStickX, {x, y}); }

  inline static uint32_t s_next = 0;
  uint32_t entry_ = 0, cam_ = 0, view_ = 0;
};

}  // namespace mode_nine_test
