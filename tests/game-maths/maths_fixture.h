// A vector, an output and a matrix in scratch memory, with the game image
// mapped for the constants and tables the helpers read.
#pragma once

#include <vector>

#include "tests/harness/guest_test.h"

namespace maths_test {

class MathsTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    v_ = Scratch();
    out_ = Scratch() + 0x100;
    m_ = Scratch() + 0x200;
  }
  static std::vector<float> Read(uint32_t at, int n = 3) {
    std::vector<float> f;
    for (int i = 0; i < n; ++i) f.push_back(guest::ReadF32(at + 4 * i));
    return f;
  }
  uint32_t v_ = 0, out_ = 0, m_ = 0;
};

}  // namespace maths_test
