// A fixture with the game image's maths constants at the values the tests
// assume, and guest memory for vectors and matrices.
#pragma once

#include <numbers>
#include <vector>

#include "game/maths/constants.h"
#include "tests/harness/guest_test.h"

namespace game_core {

// The precision-control field of the x87 control word: single or double.
constexpr uint16_t kSinglePrecision = 0x07F;
constexpr uint16_t kDoublePrecision = 0x27F;

class MathsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    WriteFloats(maths::kZero, {0.0f});
    WriteFloats(maths::kUnit, {1.0f});
    WriteFloats(maths::kHalf, {0.5f});
    WriteFloats(maths::kAngleScale, {static_cast<float>(std::numbers::pi / 180)});
    WriteFloats(maths::kQuatScale, {2.0f});
    WriteFloats(maths::kOrthoDepth, {1.0f});
    next_ = Scratch();
  }

  // Guest memory holding the floats (a vector or a matrix).
  uint32_t Put(std::initializer_list<float> values) {
    const uint32_t at = next_;
    WriteFloats(at, values);
    next_ += 64;
    return at;
  }
  static std::vector<float> Get(uint32_t at, int count) {
    std::vector<float> v(count);
    guest::ReadBytes(at, v.data(), 4 * count);
    return v;
  }

 private:
  uint32_t next_ = 0;
};

}  // namespace game_core
