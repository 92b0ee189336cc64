// A camera test's world: the game image's constants at chosen values (angles
// in degrees, turn units by 65536 / 360), a sine table, the x87 unit at
// single precision as the game sets it, and camera records in scratch memory.
#pragma once

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "game/camera/camera_record.h"
#include "runtime/cpu/guest_function.h"
#include "tests/fixtures/rotation_cases.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(0003C6D0);

namespace camera_test {

constexpr uint16_t kSinglePrecision = 0x07F;
constexpr float kPi = std::numbers::pi_v<float>;

struct Point {
  float x, y, z;
  bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// Base is the harness's GuestTest or a fixture built on it; the camera's
// memory starts `offset` bytes into the scratch memory.
template <class Base, uint32_t offset = 0>
class CameraTestOn : public Base {
 protected:
  using Base::CallCdecl;
  using Base::ctx;
  using Base::WriteFloats;

  void SetUp() override {
    Base::SetUp();
    Base::MapImage();
    ctx().fpu_control = kSinglePrecision;
    WriteFloats(camera::kZero, {0.0f});
    WriteFloats(camera::kUnit, {1.0f});
    WriteFloats(camera::kHalf, {0.5f});
    WriteFloats(camera::kRadiansPerUnit, {kPi / 180});
    WriteFloats(camera::kFovUnitScale, {360.0f / 65536});
    WriteFloats(camera::kDistanceUnits, {0.1f});
    WriteFloats(camera::kPolarAngleScale, {65536.0f / 360});
    WriteFloats(camera::kFocusLift, {5.0f});
    WriteFloats(camera::kMirror, {-1.0f});
    guest::WriteF64(0x13FD38, 1.0);      // verticality test: 1 - |d.y|
    guest::WriteF64(0x13FD30, 1e-3);     // ... below this the view is vertical
    WriteFloats(0x140AA0, {180 / kPi});  // elevation in degrees
    WriteFloats(0x140BE4, {2.0f});       // degrees per stick unit
    WriteFloats(0x1419D8, {170.0f});     // elevation limit
    WriteFloats(0x140C98, {1.0f});       // field-of-view step
    WriteFloats(0x1419E4, {0.01f});      // pan step
    // Axis letters 'X'..'z': x, y and z rotations, other letters none.
    for (int c = 'X'; c <= 'z'; ++c) guest::Write8(0x32BF8 + c, 3);
    guest::Write8(0x32BF8 + 'X', 0);
    guest::Write8(0x32BF8 + 'Y', 1);
    guest::Write8(0x32BF8 + 'Z', 2);
    fixtures::WriteRotationCases();
    next_ = Base::Scratch() + offset;
    sines_ = Take(16384 * 4);
    for (int i = 0; i < 16384; ++i) {
      guest::WriteF32(sines_ + 4 * i, std::sin(2 * std::numbers::pi * i / 16384));
    }
    guest::Write32(0x9C1258, sines_);
    // The game's words the camera reads: running, no debug options, no pad
    // input on any port.
    guest::Write16(camera::kPauseWord, 0);
    guest::Write16(camera::kDebugOptions, 0);
    guest::Fill(camera::kPadStates, 0, 4 * 64);
  }

  // Zeroed scratch memory, 16-byte aligned.
  uint32_t Take(uint32_t bytes) {
    const uint32_t at = next_;
    next_ += (bytes + 15) & ~15u;
    guest::Fill(at, 0, bytes);
    return at;
  }
  uint32_t Put(std::initializer_list<float> values) {
    const uint32_t at = Take(16 + 4 * static_cast<uint32_t>(values.size()));
    WriteFloats(at, values);
    return at;
  }
  // A record initialised by the game's routine.
  uint32_t NewRecord() {
    const uint32_t r = Take(512);
    CallCdecl(sub_0003C6D0, {r});
    return r;
  }

  static Point Get(uint32_t at) {
    return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
  }
  static void Set(uint32_t at, Point p) { Base::WriteFloats(at, {p.x, p.y, p.z}); }
  static int32_t Word(uint32_t at) { return static_cast<int32_t>(guest::Read32(at)); }
  static std::vector<uint8_t> Bytes(uint32_t at, uint32_t n) {
    std::vector<uint8_t> b(n);
    guest::ReadBytes(at, b.data(), n);
    return b;
  }

  uint32_t sines_ = 0;

 private:
  uint32_t next_ = 0;
};

using CameraTest = CameraTestOn<harness::GuestTest>;

inline float Distance(Point a, Point b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

}  // namespace camera_test
